#!/usr/bin/env python3
"""Thumbnail benchmark: the real program opens a collection of pictures and pages its cards.

A collection of ITEMS items with two 600 x 400 JPEG pictures each is generated once
(zt_bench_pictures, about 47 KB a picture; it opens in the card view). The program is started
on it as a user starts it (`zentari file.znt`) under its own Xvfb with a primed temporary home:

  cold     the collection's thumbnail cache folder is deleted first, so the open makes every
           thumbnail
  warm     the cache the cold open left is there
  paging   after a warm open has settled, a click on the first card and PAGES presses of
           Page Down, one every --key-ms milliseconds (a held key repeats about every 40 ms)

For each it takes, from outside the process:

  title    the window title names the collection ("Zentari - <name>")
  settled  the main process's CPU time (utime + stime, /proc/<pid>/stat) stops growing: the
           first moment after the title (after the last key, for paging) from which it grows
           by at most --idle clock ticks over the next --quiet seconds
  cpu      CPU time of the whole process (all threads) up to settled (for paging: from the
           first key)
  gap      the longest time the window's event loop did not answer: every 20 ms the probe
           sends the main window the window manager's ping (_NET_WM_PING), which the toolkit
           answers on the GUI thread from its event loop, the same loop that repaints; gap is
           the longest span without an answer from the moment the window exists (the open
           runs inside it) to settled
  cache    files and bytes in the thumbnail cache folder, after the cold open settled

Each binary runs the cold, warm and paging steps in turn, --runs times, after one unmeasured
cold open that brings the pictures into the page cache; the median is printed. With two or
more --binary options they take turns run by run, so a before/after pair shares the load.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from open_collection import (CLK_TCK, SAMPLE_S, Xvfb, cpu_ticks, descendants,  # noqa: E402
                             end_program, home_environment, load_average, status_kb)

try:
    from Xlib import X, display as xdisplay, protocol
except ImportError:  # Debian's python3-xlib, installed by tools/setup.sh
    sys.exit('python3-xlib is needed (apt-get install python3-xlib); run with /usr/bin/python3')

PING_S = 0.02


class PingProbe(threading.Thread):
    """Pings a window every PING_S seconds and records when each answer arrives.

    The toolkit sends its answer to the root window for the window manager, as the protocol
    asks, and the X server hands it only to the client that redirects the root's structure
    requests. So the probe takes the window manager's place while it runs, doing what the
    plainest one does: every window the program maps or moves is mapped or moved as asked."""

    def __init__(self, display_name, window_id):
        super().__init__(daemon=True)
        self.d = xdisplay.Display(display_name)
        self.root = self.d.screen().root
        # One client at a time may redirect: the probe of the run before may not be gone yet.
        self.d.set_error_handler(lambda *args: None)
        for _ in range(100):
            refused = []
            self.root.change_attributes(event_mask=X.SubstructureNotifyMask | X.SubstructureRedirectMask,
                                        onerror=lambda *args: refused.append(args))
            self.d.sync()
            if not refused:
                break
            time.sleep(0.05)
        else:
            raise RuntimeError('the ping probe could not take the window manager\'s place')
        self.window = self.d.create_resource_object('window', window_id)
        self.ping = self.d.intern_atom('_NET_WM_PING')
        self.protocols = self.d.intern_atom('WM_PROTOCOLS')
        self.sent = {}      # serial -> time sent
        self.answers = []   # (time sent, time answered)
        self.running = True
        self.lock = threading.Lock()

    def manage(self, e):
        if e.type == X.MapRequest:
            e.window.map()
        elif e.type == X.ConfigureRequest:
            fields = {}
            for name, bit in (('x', X.CWX), ('y', X.CWY), ('width', X.CWWidth), ('height', X.CWHeight),
                              ('border_width', X.CWBorderWidth), ('stack_mode', X.CWStackMode)):
                if e.value_mask & bit:
                    fields[name] = getattr(e, name)
            if e.value_mask & X.CWSibling and 'stack_mode' in fields:
                fields['sibling'] = e.sibling
            e.window.configure(**fields)
        elif e.type == X.CirculateRequest:
            e.window.circulate(e.place)

    def run(self):
        serial = 1
        next_ping = time.monotonic()
        while self.running:
            now = time.monotonic()
            if now >= next_ping:
                ev = protocol.event.ClientMessage(window=self.window, client_type=self.protocols,
                                                  data=(32, [self.ping, serial, self.window.id, 0, 0]))
                try:
                    self.window.send_event(ev, event_mask=0)
                except Exception:
                    pass
                with self.lock:
                    self.sent[serial] = now
                serial += 1
                next_ping = now + PING_S
            self.d.flush()
            while self.d.pending_events():
                e = self.d.next_event()
                if e.type == X.ClientMessage and e.client_type == self.protocols:
                    fmt, data = e.data
                    if data[0] == self.ping:
                        with self.lock:
                            t = self.sent.pop(data[1], None)
                            if t is not None:
                                self.answers.append((t, time.monotonic()))
                else:
                    try:
                        self.manage(e)
                    except Exception:
                        pass
            time.sleep(0.002)

    def stop(self):
        self.running = False
        self.join(2)
        self.d.close()

    def longest_gap(self, start, end):
        """The longest span in [start, end] in which the window answered no ping: between two
        answers, from `start` to the first, or from a ping still unanswered at `end` to `end`."""
        with self.lock:
            times = sorted(a for (_, a) in self.answers if start <= a <= end)
            unanswered = [t for t in self.sent.values() if start <= t <= end - PING_S]
        marks = [start] + times
        gap = max((b - a for a, b in zip(marks, marks[1:])), default=0.0)
        if unanswered:
            gap = max(gap, end - max(min(unanswered), marks[-1]))
        return gap


def window_of(env, name):
    """The main window: titled "Zentari" from its start, "Zentari - <name>" once the file is read."""
    pattern = f'^Zentari - {name}$' if name else '^Zentari( - .*)?$'
    r = subprocess.run(['xdotool', 'search', '--name', pattern], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    ids = r.stdout.split()
    return int(ids[0]) if r.returncode == 0 and ids else None


def settle(pid, samples, since, quiet_s, idle_ticks, timeout_at):
    """Samples the CPU time until it has grown by at most idle_ticks over quiet_s; returns the
    first moment at or after `since` from which it did."""
    while True:
        now = time.monotonic()
        samples.append((now, cpu_ticks(pid)))
        for i, (ts, tk) in enumerate(samples):
            if ts < since - SAMPLE_S:
                continue
            if now - ts < quiet_s:
                break
            later = [k for (s, k) in samples[i:] if s <= ts + quiet_s]
            if later[-1] - tk <= idle_ticks:
                return ts
        if now > timeout_at:
            raise RuntimeError('not settled in time')
        time.sleep(SAMPLE_S)


def ticks_at(samples, t):
    best = samples[0][1]
    for ts, tk in samples:
        if ts <= t:
            best = tk
    return best


def one_run(binary, document, name, env, cache_root, a, cold, paging):
    if cold:
        shutil.rmtree(cache_root, ignore_errors=True)
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, document], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    pid = proc.pid
    samples = []
    helpers = set()
    probe = None
    stderr_lines = []
    reader = threading.Thread(target=lambda: stderr_lines.extend(proc.stderr.read().decode(errors='replace')
                                                                  .splitlines()), daemon=True)
    reader.start()
    try:
        shown = title = None
        deadline = t0 + a.timeout
        while title is None:
            if proc.poll() is not None:
                raise RuntimeError(f'{binary} ended early with {proc.returncode}')
            samples.append((time.monotonic(), cpu_ticks(pid)))
            if shown is None:
                wid = window_of(env, None)
                if wid:
                    # Pinged from the moment the window exists: the open runs inside it.
                    shown = time.monotonic()
                    probe = PingProbe(env['DISPLAY'], wid)
                    probe.start()
            if shown is not None and window_of(env, name):
                title = time.monotonic()
                if cold and a.screenshot:
                    # The window while the thumbnails are still coming.
                    shot = f'{a.screenshot}-cold-{os.path.basename(os.path.dirname(binary))}.png'
                    threading.Timer(a.cold_shot, subprocess.run, args=(['import', '-window', 'root', shot],),
                                    kwargs={'env': env, 'check': False}).start()
            if time.monotonic() > deadline:
                raise RuntimeError('no window in time')
            time.sleep(SAMPLE_S)
        settled = settle(pid, samples, title, a.quiet, a.idle, deadline)
        helpers.update(descendants(pid))
        result = {'title': title - t0, 'settled': settled - t0, 'cpu': ticks_at(samples, settled) / CLK_TCK,
                  'gap': probe.longest_gap(shown, settled) * 1000.0,
                  'main_peak': status_kb(pid, 'VmHWM') / 1024.0}
        if cold:
            files = [os.path.join(dp, f) for dp, _, fs in os.walk(cache_root) if dp.endswith('.cch') for f in fs]
            result['cache_files'] = len(files)
            result['cache_mb'] = sum(os.path.getsize(f) for f in files) / 1e6
        if paging:
            wid = window_of(env, name)
            # The ribbon's Cards button (the collection opens with its cards, but a click on the
            # button shows them whatever the open did), then the first card, at the top left of
            # the list pane.
            for x, y in ((a.cards_x, a.cards_y), (a.card_x, a.card_y)):
                subprocess.run(['xdotool', 'mousemove', '--window', str(wid), str(x), str(y), 'click', '1'],
                               env=env, check=True)
                time.sleep(0.3)
                settle(pid, samples, time.monotonic(), a.quiet, a.idle, time.monotonic() + a.timeout)
            first_key = time.monotonic()
            key_ticks = cpu_ticks(pid)
            subprocess.run(['xdotool', 'key', '--delay', str(a.key_ms), '--repeat', str(a.pages), 'Next'],
                           env=env, check=True)
            last_key = time.monotonic()
            done = settle(pid, samples, last_key, a.quiet, a.idle, last_key + a.timeout)
            result['keys_s'] = last_key - first_key
            result['after_last_key'] = done - last_key
            result['paging_cpu'] = (ticks_at(samples, done) - key_ticks) / CLK_TCK
            result['paging_gap'] = probe.longest_gap(first_key, done) * 1000.0
            if a.screenshot:
                shot = f'{a.screenshot}-paged-{os.path.basename(os.path.dirname(binary))}.png'
                subprocess.run(['import', '-window', 'root', shot], env=env, check=False)
        return result
    finally:
        if probe:
            probe.stop()
        end_program(proc, sorted(helpers))
        reader.join(2)
        for line in stderr_lines:
            if 'null image' in line:
                print(f'# stderr: {line}', file=sys.stderr)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--build', default='build', help='build folder (zentari, bench/zt_bench_pictures)')
    p.add_argument('--binary', action='append', help='program to start (repeat to take turns); default BUILD/zentari')
    p.add_argument('--runs', type=int, default=3)
    p.add_argument('--items', type=int, default=5000)
    p.add_argument('--pages', type=int, default=300, help='Page Down presses')
    p.add_argument('--key-ms', type=int, default=40, help='milliseconds between two presses')
    p.add_argument('--cards-x', type=int, default=114, help="where the ribbon's Cards button is, in the window")
    p.add_argument('--cards-y', type=int, default=26)
    p.add_argument('--card-x', type=int, default=110, help='where the first card is clicked, in the window')
    p.add_argument('--card-y', type=int, default=120)
    p.add_argument('--quiet', type=float, default=1.0, help='seconds without CPU growth that count as settled')
    p.add_argument('--idle', type=int, default=5, help='clock ticks the quiet span may still use')
    p.add_argument('--timeout', type=float, default=180.0)
    p.add_argument('--screenshot', help='file name stem: screenshots during a cold open and after paging, '
                                        'named after the folder of the binary')
    p.add_argument('--cold-shot', type=float, default=3.0, help='seconds after the title for the cold screenshot')
    p.add_argument('--keep', help='keep the generated collection and home in this folder (and reuse them)')
    a = p.parse_args()

    build = os.path.abspath(a.build)
    binaries = [os.path.abspath(b) for b in (a.binary or [os.path.join(build, 'zentari')])]
    makers = [os.path.join(build, 'bench', 'zt_bench_pictures'), os.path.join(build, 'bench', 'zt_bench_collection')]
    for f in binaries + makers:
        if not os.access(f, os.X_OK):
            sys.exit(f'missing {f}: build the targets zentari, zt_bench_pictures and zt_bench_collection first')

    root = os.path.abspath(a.keep) if a.keep else tempfile.mkdtemp(prefix='zt-picbench-')
    xvfb = None
    try:
        env, gen_env = home_environment(root)
        home = env['HOME']
        name = f'Pictures{a.items}'
        document = os.path.join(root, 'collections', name + '.znt')
        if not os.path.exists(document):
            subprocess.run([makers[1], 'prime'], env=gen_env, check=True)
            started = time.monotonic()
            subprocess.run([makers[0], document, str(a.items)], env=gen_env, check=True, stderr=subprocess.DEVNULL)
            pictures = os.path.join(root, 'collections', name)
            size = sum(os.path.getsize(os.path.join(pictures, f)) for f in os.listdir(pictures))
            print(f'# generated {len(os.listdir(pictures))} pictures, {size / 1e6:.0f} MB, '
                  f'in {time.monotonic() - started:.0f} s')
        cache_root = os.path.join(home, '.local', 'share', 'OrvaneZT')
        xvfb = Xvfb()
        env['DISPLAY'] = xvfb.display

        print(f'# {os.cpu_count()} cores; load at start {load_average()}; {a.items} items x 2 pictures; '
              f'median of {a.runs} after a warm-up')
        results = {b: {'cold': [], 'warm': []} for b in binaries}
        for b in binaries:
            one_run(b, document, name, env, cache_root, a, cold=True, paging=False)
        for turn in range(a.runs):
            for b in binaries:
                results[b]['cold'].append(one_run(b, document, name, env, cache_root, a, cold=True, paging=False))
                results[b]['warm'].append(one_run(b, document, name, env, cache_root, a, cold=False, paging=True))
                print(f'#   run {turn + 1} {os.path.basename(b)}: cold {results[b]["cold"][-1]}', flush=True)
                print(f'#   run {turn + 1} {os.path.basename(b)}: warm {results[b]["warm"][-1]}', flush=True)

        def med(rs, k):
            return statistics.median(r[k] for r in rs)

        def spread(rs, k):
            return f'{min(r[k] for r in rs):.2f}-{max(r[k] for r in rs):.2f}'

        print(f'# load at end {load_average()}')
        for b in binaries:
            c, w = results[b]['cold'], results[b]['warm']
            label = os.path.relpath(b, os.getcwd())
            print(f'{label}')
            print(f'  cold open: title {med(c, "title"):.2f} s, settled {med(c, "settled"):.2f} s '
                  f'({spread(c, "settled")}), cpu {med(c, "cpu"):.1f} s, longest gap {med(c, "gap"):.0f} ms '
                  f'({spread(c, "gap")}), peak {med(c, "main_peak"):.0f} MiB; cache {med(c, "cache_files"):.0f} files, '
                  f'{med(c, "cache_mb"):.1f} MB')
            print(f'  warm open: title {med(w, "title"):.2f} s, settled {med(w, "settled"):.2f} s '
                  f'({spread(w, "settled")}), cpu {med(w, "cpu"):.1f} s, longest gap {med(w, "gap"):.0f} ms, '
                  f'peak {med(w, "main_peak"):.0f} MiB')
            print(f'  paging: {a.pages} keys in {med(w, "keys_s"):.1f} s, settled {med(w, "after_last_key"):.2f} s '
                  f'after the last ({spread(w, "after_last_key")}), cpu {med(w, "paging_cpu"):.1f} s, '
                  f'longest gap {med(w, "paging_gap"):.0f} ms')
    finally:
        if xvfb:
            xvfb.stop()
        if not a.keep:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
