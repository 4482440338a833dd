#!/usr/bin/env python3
"""Start-up benchmark: the real program opens a collection named on its command line.

For each size a collection of that many items is written with the program's own writer
(zt_bench_collection), the program is started as a user starts it (`zentari file.znt`) under
its own Xvfb with a primed temporary home, and three figures are taken from outside:

  title    the window title names the collection ("Zentari - <name>"); with no file (size 0),
           the first window titled "Zentari"
  settled  the main process's CPU time (utime + stime, /proc/<pid>/stat) stops growing: the
           first moment after the title from which it grows by at most --idle clock ticks
           (10 ms each) over the next --quiet seconds. An idle window still wakes: the status
           line ticks every 60 ms, the entry form's web view is repainted every 25 ms and the
           database manager follows the mouse every 10 ms, about 1 to 6 ticks a second
  memory   peak resident set (VmHWM) of the program and, summed, of its web-engine helpers
           (every descendant process), read when settled
  idle     once settled, the main process's CPU time over --idle-span seconds in which nothing
           is touched, as a percentage of one core
  search   with a collection: a click into the ribbon's search box and --search typed there;
           the time from the last key to the moment the CPU time settles again (the search
           waits for a pause in the typing first, 500 ms)
  cleared  then a click on the search box's clear button: the time from the click to the
           settled window with every item back, the same pause included
  ready    the end of the main thread's last busy stretch between the title and the settled
           moment: a half second in which it ran or waited for a core (schedstat) more than
           80 % of the time, so that work slowed by a loaded machine still counts as work and
           a paint now and then does not
  after    the CPU time of the whole process, every thread, over --after-span seconds from the
           ready moment, nothing touched: what the window costs once it has nothing to do
           (--threads prints it by thread)

Each size runs once to warm up, then --runs times; the median is printed. With two or more
--binary options the binaries take turns run by run, so a before/after pair shares the load.
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

CLK_TCK = os.sysconf('SC_CLK_TCK')
SAMPLE_S = 0.05


def cpu_ticks(pid):
    try:
        with open(f'/proc/{pid}/stat') as f:
            fields = f.read().rsplit(')', 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return None


def thread_ticks(pid):
    """CPU ticks of each thread of `pid`, by thread id: {tid: (name, ticks)}."""
    out = {}
    try:
        tids = os.listdir(f'/proc/{pid}/task')
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f'/proc/{pid}/task/{tid}/stat') as f:
                text = f.read()
            name = text[text.index('(') + 1:text.rindex(')')]
            fields = text.rsplit(')', 1)[1].split()
            out[int(tid)] = (name, int(fields[11]) + int(fields[12]))
        except (OSError, IndexError, ValueError):
            continue
    return out


def thread_use(before, after):
    """Ticks used between two thread_ticks() readings, summed by thread name, largest first."""
    used = {}
    for tid, (name, ticks) in after.items():
        used[name] = used.get(name, 0) + ticks - before.get(tid, (name, 0))[1]
    return sorted(((n, t) for n, t in used.items() if t > 0), key=lambda x: -x[1])


def status_kb(pid, key):
    try:
        with open(f'/proc/{pid}/status') as f:
            for line in f:
                if line.startswith(key + ':'):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def descendants(pid):
    children = {}
    for entry in os.listdir('/proc'):
        if not entry.isdigit():
            continue
        try:
            with open(f'/proc/{entry}/stat') as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
        except (OSError, IndexError, ValueError):
            continue
        children.setdefault(ppid, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for c in children.get(todo.pop(), []):
            found.append(c)
            todo.append(c)
    return found


def window_titled(env, pattern):
    r = subprocess.run(['xdotool', 'search', '--name', pattern], env=env, stdout=subprocess.PIPE,
                       stderr=subprocess.DEVNULL, text=True)
    return r.returncode == 0 and r.stdout.strip() != ''


class Xvfb:
    def __init__(self):
        self.proc = None
        for n in range(150, 400):
            if os.path.exists(f'/tmp/.X{n}-lock') or os.path.exists(f'/tmp/.X11-unix/X{n}'):
                continue
            self.proc = subprocess.Popen(['Xvfb', f':{n}', '-nolisten', 'tcp', '-screen', '0', '1600x1000x24'],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.time() + 10
            while time.time() < deadline and self.proc.poll() is None:
                if os.path.exists(f'/tmp/.X11-unix/X{n}'):
                    self.display = f':{n}'
                    return
                time.sleep(0.05)
            self.stop()
        raise RuntimeError('no Xvfb display could be started')

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.proc = None


def end_program(proc, helpers):
    """Ends the started program and the helpers it started, each by its own id."""
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    deadline = time.time() + 5
    for h in helpers:
        while os.path.exists(f'/proc/{h}') and time.time() < deadline:
            time.sleep(0.05)
        if os.path.exists(f'/proc/{h}'):
            try:
                os.kill(h, signal.SIGKILL)
            except OSError:
                pass


def one_run(binary, document, name, env, quiet_s, idle_ticks, timeout_s, idle_span, search_text, after_span,
            show_threads):
    args = [binary] + ([document] if document else [])
    pattern = f'^Zentari - {name}$' if document else '^Zentari'
    t0 = time.monotonic()
    proc = subprocess.Popen(args, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = proc.pid
    title = None
    samples = []  # (seconds since start, ticks)
    main_samples = []  # (seconds since start, main_demand())
    thread_readings = []  # (seconds since start, thread_ticks()) from the title to the settled moment
    helpers = set()
    result = None
    last_title_poll = 0.0
    try:
        while True:
            now = time.monotonic() - t0
            if proc.poll() is not None:
                raise RuntimeError(f'{binary} ended early with {proc.returncode}')
            ticks = cpu_ticks(pid)
            samples.append((now, ticks))
            main_samples.append((now, main_demand(pid)))
            if show_threads and title is not None:
                thread_readings.append((now, thread_ticks(pid)))
            if title is None and now - last_title_poll >= 0.05:
                last_title_poll = now
                if window_titled(env, pattern):
                    title = time.monotonic() - t0
            if title is not None:
                # The first sample after the title from which the CPU time grew by at most a
                # tick over the quiet span, the span now complete.
                for i, (ts, tk) in enumerate(samples):
                    if ts < title - SAMPLE_S:
                        continue
                    if now - ts < quiet_s:
                        break
                    later = [k for (s, k) in samples[i:] if s <= ts + quiet_s]
                    if later[-1] - tk <= idle_ticks:
                        result = ts
                        break
                if result is not None:
                    break
            if now > timeout_s:
                raise RuntimeError(f'not settled within {timeout_s} s')
            if len(samples) % 10 == 0:
                helpers.update(descendants(pid))
            time.sleep(SAMPLE_S)
        helpers.update(descendants(pid))
        main_peak = status_kb(pid, 'VmHWM') / 1024.0
        main_now = status_kb(pid, 'VmRSS') / 1024.0
        helper_peak = sum(status_kb(h, 'VmHWM') for h in helpers) / 1024.0
        cpu_s = (samples[-1][1] or 0) / CLK_TCK
        # The window is ready once the main thread has done the open's work; what the process
        # (every thread) uses in the next after_span seconds is what standing still costs.
        ready = ready_moment(main_samples, title, result)
        after_s = None
        threads = []
        if after_span > 0 and ready is not None:
            ready_ticks = [k for (s, k) in samples if s <= ready][-1]
            wait = ready + after_span - (time.monotonic() - t0)
            if wait > 0:
                time.sleep(wait)
            after_s = (cpu_ticks(pid) - ready_ticks) / CLK_TCK
            at_ready = [r for (s, r) in thread_readings if s <= ready]
            if show_threads and at_ready:
                threads = thread_use(at_ready[-1], thread_ticks(pid))
        # Idle: nothing touched, the pointer left where the start put it.
        idle_pct = None
        if idle_span > 0:
            before = cpu_ticks(pid)
            time.sleep(idle_span)
            idle_pct = 100.0 * (cpu_ticks(pid) - before) / CLK_TCK / idle_span
        search_s = cleared_s = None
        if document and search_text:
            search_s, cleared_s = search_and_clear(env, pattern, pid, t0, search_text, quiet_s, idle_ticks,
                                                   timeout_s)
        if show_threads:
            print(f'#   ready at {ready:.2f} s; {after_span:.0f} s after it by thread: '
                  + ', '.join(f'{n} {t / CLK_TCK:.2f}' for n, t in threads[:8]), flush=True)
        return {'title': title, 'settled': result, 'ready': ready, 'after': after_s, 'cpu': cpu_s, 'main_peak': main_peak, 'main_now': main_now,
                'helpers_peak': helper_peak, 'helpers': len(helpers), 'idle': idle_pct, 'search': search_s,
                'cleared': cleared_s}
    finally:
        end_program(proc, sorted(helpers))


def home_environment(root):
    """The environment of a program started in a temporary home under root (made here), and the
    same for the offscreen tools that write its collections and settings."""
    home = os.path.join(root, 'home')
    run = os.path.join(root, 'run')
    tmp = os.path.join(root, 'tmp')
    for d in (home, run, tmp):
        os.makedirs(d, exist_ok=True)
    os.chmod(run, 0o700)
    env = dict(os.environ)
    env.update({'HOME': home, 'XDG_DATA_HOME': home + '/.local/share', 'XDG_CONFIG_HOME': home + '/.config',
                'XDG_CACHE_HOME': home + '/.cache', 'XDG_RUNTIME_DIR': run, 'TMPDIR': tmp,
                'QTWEBENGINE_DISABLE_SANDBOX': '1', 'QTWEBENGINE_CHROMIUM_FLAGS': '--disable-gpu'})
    for k in ('QT_QPA_PLATFORM', 'WAYLAND_DISPLAY', 'ZT_DATA_DIR'):
        env.pop(k, None)
    return env, dict(env, QT_QPA_PLATFORM='offscreen')


BUSY_SPAN_S = 0.5
BUSY_SHARE = 0.8


def main_demand(pid):
    """Seconds the main thread ran or waited to run (/proc/PID/task/PID/schedstat): on a loaded
    machine a thread with work waits for a core as much as it runs."""
    try:
        with open(f'/proc/{pid}/task/{pid}/schedstat') as f:
            ran, waited = f.read().split()[:2]
        return (int(ran) + int(waited)) / 1e9
    except (OSError, IndexError, ValueError):
        return None


def ready_moment(main_samples, title, settled):
    """The end of the main thread's last busy stretch (running or waiting for a core for more
    than BUSY_SHARE of BUSY_SPAN_S: work that goes on, not a paint now and then) between the
    title and the settled moment: the open's work is done and the window shown."""
    if title is None or settled is None:
        return None
    ready = title
    known = [(s, d) for (s, d) in main_samples if d is not None and s >= title - SAMPLE_S]
    for i, (ts, demand) in enumerate(known):
        if ts > settled:
            break
        later = [(s, d) for (s, d) in known[i:] if s <= ts + BUSY_SPAN_S]
        if len(later) > 1 and later[-1][1] - demand > BUSY_SHARE * (later[-1][0] - ts):
            ready = later[-1][0]
    return ready


def settle_after(pid, t0, since, quiet_s, idle_ticks, timeout_s):
    """Samples the CPU time of `pid` from `since` (seconds after t0) on and returns the first
    moment after it from which the CPU time grows by at most idle_ticks over quiet_s."""
    samples = []
    while True:
        now = time.monotonic() - t0
        samples.append((now, cpu_ticks(pid)))
        for i, (ts, tk) in enumerate(samples):
            if now - ts < quiet_s:
                break
            later = [k for (s, k) in samples[i:] if s <= ts + quiet_s]
            if later[-1] - tk <= idle_ticks:
                return ts
        if now - since > timeout_s:
            raise RuntimeError(f'not settled within {timeout_s} s')
        time.sleep(SAMPLE_S)


def window_geometry(env, pattern):
    r = subprocess.run(['xdotool', 'search', '--name', pattern, 'getwindowgeometry', '--shell'], env=env,
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    values = dict(line.split('=', 1) for line in r.stdout.split() if '=' in line)
    return int(values.get('X', 0)), int(values.get('Y', 0))


# Where the ribbon's search field and its clear button lie, from the window's top left corner,
# at the interface scale of the primed settings.
SEARCH_FIELD = (726, 33)
SEARCH_CLEAR = (772, 32)


def search_and_clear(env, pattern, pid, t0, text, quiet_s, idle_ticks, timeout_s):
    x, y = window_geometry(env, pattern)
    subprocess.run(['xdotool', 'mousemove', str(x + SEARCH_FIELD[0]), str(y + SEARCH_FIELD[1]), 'click', '1'],
                   env=env, check=True)
    time.sleep(0.3)
    subprocess.run(['xdotool', 'type', '--delay', '60', text], env=env, check=True)
    typed = time.monotonic() - t0
    settled = settle_after(pid, t0, typed, quiet_s, idle_ticks, timeout_s)
    search_s = settled - typed
    time.sleep(0.5)
    subprocess.run(['xdotool', 'mousemove', str(x + SEARCH_CLEAR[0]), str(y + SEARCH_CLEAR[1]), 'click', '1'],
                   env=env, check=True)
    clicked = time.monotonic() - t0
    settled = settle_after(pid, t0, clicked, quiet_s, idle_ticks, timeout_s)
    return search_s, settled - clicked


def load_average():
    with open('/proc/loadavg') as f:
        return ' '.join(f.read().split()[:3])


def programs(build, binary):
    """The programs to start (default BUILD/zentari) and the collection writer; exits when one
    is missing."""
    build = os.path.abspath(build)
    binaries = [os.path.abspath(b) for b in (binary or [os.path.join(build, 'zentari')])]
    writer = os.path.join(build, 'bench', 'zt_bench_collection')
    for f in binaries + [writer]:
        if not os.access(f, os.X_OK):
            sys.exit(f'missing {f}: build the targets zentari and zt_bench_collection first')
    return binaries, writer


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--build', default='build', help='build folder (zentari, bench/zt_bench_collection)')
    p.add_argument('--binary', action='append', help='program to start (repeat to take turns); default BUILD/zentari')
    p.add_argument('--runs', type=int, default=3)
    p.add_argument('--quiet', type=float, default=1.0, help='seconds without CPU growth that count as settled')
    p.add_argument('--idle', type=int, default=5, help='clock ticks the quiet span may still use')
    p.add_argument('--timeout', type=float, default=120.0)
    p.add_argument('--idle-span', type=float, default=10.0,
                   help='seconds of an untouched window over which idle CPU is measured (0: not measured)')
    p.add_argument('--search', default='Birds',
                   help='text typed into the search box and then cleared (empty: not measured)')
    p.add_argument('--after-span', type=float, default=10.0,
                   help='seconds after the window is ready over which the CPU of every thread is summed '
                        '(0: not measured)')
    p.add_argument('--threads', action='store_true',
                   help='print, for each run, what each thread used in the span after the window was ready')
    p.add_argument('--keep', action='store_true', help='keep the temporary folder')
    p.add_argument('sizes', nargs='*', type=int, default=[0, 1000, 20000, 100000],
                   help='item counts; 0 starts without a file')
    a = p.parse_args()

    binaries, writer = programs(a.build, a.binary)

    root = tempfile.mkdtemp(prefix='zt-openbench-')
    xvfb = None
    try:
        env, gen_env = home_environment(root)
        subprocess.run([writer, 'prime'], env=gen_env, check=True)
        documents = {}
        for size in a.sizes:
            if size > 0:
                name = f'Bench{size}'
                path = os.path.join(root, 'collections', name + '.znt')
                subprocess.run([writer, 'collection', path, str(size)], env=gen_env, check=True)
                documents[size] = (path, name)
        xvfb = Xvfb()
        env['DISPLAY'] = xvfb.display

        print(f'# {os.cpu_count()} cores; load at start {load_average()}; median of {a.runs} after a warm-up')
        print(f'# {"binary":<24} {"items":>7} {"title s":>8} {"settled s":>10} {"cpu s":>6} '
              f'{"ready s":>8} {"after cpu s":>12} {"main MiB":>9} {"helpers MiB":>12} {"total MiB":>10} {"idle %":>7} {"search s":>9} '
              f'{"cleared s":>10}  load')
        for size in a.sizes:
            path, name = documents.get(size, (None, None))
            results = {b: [] for b in binaries}
            for turn in range(a.runs + 1):
                for b in binaries:
                    r = one_run(b, path, name, env, a.quiet, a.idle, a.timeout, a.idle_span, a.search,
                                a.after_span, a.threads)
                    if turn > 0:
                        results[b].append(r)
            for b in binaries:
                rs = results[b]
                med = {k: (statistics.median(r[k] for r in rs) if rs[0][k] is not None else None) for k in rs[0]}
                shown = lambda v, f: ('-' if v is None else format(v, f))
                label = os.path.relpath(b, os.getcwd())
                spread = f'{min(r["settled"] for r in rs):.2f}-{max(r["settled"] for r in rs):.2f}'
                print(f'{label:<26} {size:>7} {med["title"]:>8.2f} {med["settled"]:>10.2f} {med["cpu"]:>6.2f} '
                      f'{shown(med["ready"], ".2f"):>8} {shown(med["after"], ".2f"):>12} '
                      f'{med["main_peak"]:>9.0f} {med["helpers_peak"]:>12.0f} '
                      f'{med["main_peak"] + med["helpers_peak"]:>10.0f} {shown(med["idle"], ".2f"):>7} '
                      f'{shown(med["search"], ".2f"):>9} {shown(med["cleared"], ".2f"):>10}  '
                      f'{load_average()}  (settled {spread})',
                      flush=True)
    finally:
        if xvfb:
            xvfb.stop()
        if a.keep:
            print(f'# kept {root}')
        else:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
