#!/usr/bin/env python3
"""The program at rest, and the first and second click on a column header, at 100,000 items.

The real program is started on a generated collection (as open_collection.py starts it: its own
Xvfb, a primed temporary home, `zentari file.znt`) and, once its CPU time has settled:

  first    the 10 s right after the open's work, nothing touched (the open's status line standing
           and fading out): the CPU time and the voluntary context switches (wake-ups) of every
           thread of the program's own process, summed, and of its main thread
  opened   then a span (--rest seconds, a minute by default) with nothing touched: the same
  click 1  a click on the Title column's header: the main thread's CPU time from the click to
           the settled window (the collection opens sorted by Title, so the click sorts it
           descending)
  click 2  the same click again (ascending)
  used     then (with --country-x) a click on a second header, a search typed and cleared, the
           cards shown and the list again, each to a settled window; then the same span at rest
  start    with --start-page, the program started without a file: the same span on the start
           page
  floor    with --floor, a window holding one web view with a static page and nothing else
           (zt_bare_webview): its first 10 s and the same span at rest, the web engine's share

The web engine's helper processes are other processes and are not counted; its threads inside
the program's process are. --threads lists the threads that woke most in each span.
With two or more --binary options the binaries take turns run by run.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import open_collection as oc  # noqa: E402

# From the window's top left corner, at the primed settings' scale and window size.
TITLE_HEADER = (197, 77)
CARDS_BUTTON = (114, 39)
LIST_BUTTON = (70, 39)


# The span right after the open's work, which holds the open's last paints ("Loading
# database...done" standing and fading out).
FIRST_SECONDS = 10.0


def thread_state(pid):
    """{tid: (name, ns on a core, voluntary switches)} for every thread of pid."""
    out = {}
    try:
        tids = os.listdir(f'/proc/{pid}/task')
    except OSError:
        return out
    for tid in tids:
        try:
            with open(f'/proc/{pid}/task/{tid}/comm') as f:
                name = f.read().strip()
            with open(f'/proc/{pid}/task/{tid}/schedstat') as f:
                ran = int(f.read().split()[0])
            switches = 0
            with open(f'/proc/{pid}/task/{tid}/status') as f:
                for line in f:
                    if line.startswith('voluntary_ctxt_switches:'):
                        switches = int(line.split()[1])
            out[int(tid)] = (name, ran, switches)
        except (OSError, IndexError, ValueError):
            continue
    return out


def span_use(pid, before, after):
    """CPU seconds and wake-ups between two readings: the process's, the main thread's, and by
    thread name (largest wake-ups first)."""
    cpu = wakes = 0
    by_name = {}
    for tid, (name, ran, sw) in after.items():
        _, ran0, sw0 = before.get(tid, (name, 0, 0))
        cpu += ran - ran0
        wakes += sw - sw0
        n = by_name.setdefault(name if tid != pid else 'main', [0, 0])
        n[0] += ran - ran0
        n[1] += sw - sw0
    main = by_name.get('main', [0, 0])
    return {'cpu': cpu / 1e9, 'wakes': wakes, 'main_cpu': main[0] / 1e9, 'main_wakes': main[1],
            'threads': sorted(((k, v[1], v[0] / 1e9) for k, v in by_name.items() if v[1] > 0), key=lambda x: -x[1])}


def rest(pid, seconds):
    before = thread_state(pid)
    time.sleep(seconds)
    return span_use(pid, before, thread_state(pid))


def main_ns(pid):
    try:
        with open(f'/proc/{pid}/task/{pid}/schedstat') as f:
            return int(f.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 0


def click(env, pattern, at):
    x, y = oc.window_geometry(env, pattern)
    # The pointer comes to the control and rests there before the press, as a hand brings it.
    subprocess.run(['xdotool', 'mousemove', str(x + at[0] - 6), str(y + at[1])], env=env, check=True)
    time.sleep(0.3)
    subprocess.run(['xdotool', 'mousemove', str(x + at[0]), str(y + at[1])], env=env, check=True)
    time.sleep(0.3)
    subprocess.run(['xdotool', 'mousedown', '1'], env=env, check=True)
    time.sleep(0.1)
    subprocess.run(['xdotool', 'mouseup', '1'], env=env, check=True)
    time.sleep(0.3)


def timed_click(env, pattern, pid, t0, at, a):
    """The main thread's CPU seconds from a click to the settled window."""
    before = main_ns(pid)
    clicked = time.monotonic() - t0
    click(env, pattern, at)
    oc.settle_after(pid, t0, clicked, a.quiet, a.idle, a.timeout)
    return (main_ns(pid) - before) / 1e9


def settle(pid, t0, a):
    oc.settle_after(pid, t0, time.monotonic() - t0, a.quiet, a.idle, a.timeout)


def one_run(binary, document, name, env, a):
    # A sort marks the collection changed: the title gains a "*".
    pattern = f'^Zentari - {name}\\*?$'
    t0 = time.monotonic()
    proc = subprocess.Popen([binary, document], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pid = proc.pid
    r = {}
    try:
        while not oc.window_titled(env, pattern):
            if proc.poll() is not None:
                raise RuntimeError(f'{binary} ended early with {proc.returncode}')
            if time.monotonic() - t0 > a.timeout:
                raise RuntimeError('no titled window')
            time.sleep(0.05)
        settle(pid, t0, a)
        r['first'] = rest(pid, FIRST_SECONDS)
        r['opened'] = rest(pid, a.rest)
        r['click1'] = timed_click(env, pattern, pid, t0, TITLE_HEADER, a)
        r['click2'] = timed_click(env, pattern, pid, t0, TITLE_HEADER, a)
        if a.country_x:
            timed_click(env, pattern, pid, t0, (a.country_x, TITLE_HEADER[1]), a)
        oc.search_and_clear(env, pattern, pid, t0, a.search, a.quiet, a.idle, a.timeout)
        for at in (CARDS_BUTTON, LIST_BUTTON):
            click(env, pattern, at)
            time.sleep(0.3)
            settle(pid, t0, a)
        r['used'] = rest(pid, a.rest)
        return r
    finally:
        oc.end_program(proc, sorted(oc.descendants(pid)))


def spans_of_window(argv, env, title, a, measure):
    """Starts argv, waits for a window titled `title` and for the process to settle (with the
    looser bound the start page needs: see open_collection), and returns measure(pid)."""
    t0 = time.monotonic()
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        while not oc.window_titled(env, title):
            if proc.poll() is not None or time.monotonic() - t0 > a.timeout:
                raise RuntimeError(f'no window titled {title}')
            time.sleep(0.05)
        oc.settle_after(proc.pid, t0, time.monotonic() - t0, a.quiet, max(a.idle, 8), a.timeout)
        return measure(proc.pid)
    finally:
        oc.end_program(proc, sorted(oc.descendants(proc.pid)))


def start_page_run(binary, env, a):
    return spans_of_window([binary], env, '^Zentari', a, lambda pid: rest(pid, a.rest))


def floor_run(build, env, a):
    """The same spans for a window holding one web view and nothing else (zt_bare_webview): the
    web engine's own wake-ups, which the program's figures include. It draws with the software
    scene graph, as the program chooses where OpenGL runs on the processor."""
    bare = os.path.join(os.path.abspath(build), 'bench', 'zt_bare_webview')
    if not os.access(bare, os.X_OK):
        sys.exit(f'missing {bare}: build the target zt_bare_webview first')
    return spans_of_window([bare], dict(env, QT_QUICK_BACKEND='software'), '^Bare web view$', a,
                           lambda pid: {'first': rest(pid, FIRST_SECONDS), 'opened': rest(pid, a.rest)})


def shown_span(label, s, threads):
    line = (f'  {label:<8} cpu {s["cpu"]:6.2f} s  wake-ups {s["wakes"]:6d}  '
            f'main thread: cpu {s["main_cpu"]:6.2f} s, wake-ups {s["main_wakes"]:6d}')
    if threads:
        line += '\n           ' + ', '.join(f'{n} {w} ({c:.2f} s)' for n, w, c in s['threads'][:8])
    return line


def median_span(spans):
    return {k: (statistics.median(s[k] for s in spans) if k != 'threads' else spans[len(spans) // 2]['threads'])
            for k in spans[0]}


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument('--build', default='build', help='build folder (zentari, bench/zt_bench_collection)')
    p.add_argument('--binary', action='append', help='program to start (repeat to take turns); default BUILD/zentari')
    p.add_argument('--runs', type=int, default=1)
    p.add_argument('--rest', type=float, default=60.0, help='seconds of each span at rest')
    p.add_argument('--size', type=int, default=100000)
    p.add_argument('--quiet', type=float, default=1.0)
    p.add_argument('--idle', type=int, default=5)
    p.add_argument('--timeout', type=float, default=240.0)
    p.add_argument('--search', default='Birds')
    p.add_argument('--country-x', type=int, default=0, help='x of a second header to click between the spans')
    p.add_argument('--start-page', action='store_true', help='also a span on the start page, without a file')
    p.add_argument('--threads', action='store_true')
    p.add_argument('--floor', action='store_true',
                   help='also the same spans for a window holding one bare web view (zt_bare_webview)')
    a = p.parse_args()

    binaries, writer = oc.programs(a.build, a.binary)
    root = tempfile.mkdtemp(prefix='zt-restbench-')
    xvfb = None
    try:
        env, gen_env = oc.home_environment(root)
        subprocess.run([writer, 'prime'], env=gen_env, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        name = f'Bench{a.size}'
        path = os.path.join(root, 'collections', name + '.znt')
        subprocess.run([writer, 'collection', path, str(a.size)], env=gen_env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        xvfb = oc.Xvfb()
        env['DISPLAY'] = xvfb.display
        print(f'# {os.cpu_count()} cores; load at start {oc.load_average()}; {a.size} items; spans of {a.rest:.0f} s; '
              f'median of {a.runs}', flush=True)
        results = {b: [] for b in binaries}
        starts = {b: [] for b in binaries}
        floors = []
        for _ in range(a.runs):
            if a.floor:
                floors.append(floor_run(a.build, env, a))
            for b in binaries:
                results[b].append(one_run(b, path, name, env, a))
                if a.start_page:
                    starts[b].append(start_page_run(b, env, a))
        for b in binaries:
            rs = results[b]
            label = os.path.relpath(b, os.getcwd())
            print(f'{label}  (load {oc.load_average()})')
            print(shown_span('first', median_span([r['first'] for r in rs]), a.threads))
            print(shown_span('opened', median_span([r['opened'] for r in rs]), a.threads))
            print(f'  click 1  main thread cpu {statistics.median(r["click1"] for r in rs):.2f} s   '
                  f'click 2  {statistics.median(r["click2"] for r in rs):.2f} s')
            print(shown_span('used', median_span([r['used'] for r in rs]), a.threads))
            if starts[b]:
                print(shown_span('start', median_span(starts[b]), a.threads))
            sys.stdout.flush()
        if floors:
            print('one bare web view, nothing else')
            print(shown_span('first', median_span([r['first'] for r in floors]), a.threads))
            print(shown_span('opened', median_span([r['opened'] for r in floors]), a.threads))
    finally:
        if xvfb:
            xvfb.stop()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == '__main__':
    main()
