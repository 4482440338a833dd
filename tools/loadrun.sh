#!/usr/bin/env bash
# Runs the test suite (or any command) while every core also runs a busy loop and some cores copy
# memory, to show which tests depend on having the machine to themselves.
#   bash tools/loadrun.sh                          # ctest -j$(nproc) in build/, one loop per core
#   bash tools/loadrun.sh -R '^entry_'             # arguments that start with "-" go to that ctest
#   bash tools/loadrun.sh -- ctest -j3 -R tstx_    # after "--": any command, run from build/
#   ZT_LOAD_LOOPS=4 ZT_LOAD_NICE=10 bash tools/loadrun.sh
#   ZT_LOAD_NICE=0 bash tools/loadrun.sh -R '^webimport_'   # loops at normal priority
#   ZT_LOAD_MEM_LOOPS=0 bash tools/loadrun.sh      # busy loops only
# Besides the busy loops, which never leave the processor's own caches, memory loops
# (ZT_LOAD_MEM_LOOPS, one per two cores unless it says otherwise) copy a buffer larger than the
# caches back and forth, as builds, browsers and other programs on a real busy machine do: a test
# that copies megabytes then finds the memory shared and takes longer on its processor time too.
# Each memory loop holds two buffers of ZT_LOAD_MEM_MIB MiB (by default twice the largest cache
# the system reports, at least 64 MiB); they need python3 (tools/setup.sh installs it).
# All loops run at low priority (nice 19 unless ZT_LOAD_NICE says otherwise) so that they take
# the cores' idle time and wake-ups rather than starve the tests outright; that is how a busy
# CI machine behaves. With ZT_LOAD_NICE=0 they run at the priority this script has (normal,
# unless it was started niced), competing with the tests for every slice: the suite must hold
# then too. They end with this script, however it ends: by its trap on exit or a
# signal, and, should the script be killed outright, by themselves once it is gone.
# The build is not made here: build the tree first (cmake --build build).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${ZT_LOAD_BUILD:-$here/build}"
loops="${ZT_LOAD_LOOPS:-$(nproc)}"
niceness="${ZT_LOAD_NICE:-19}"
mem_loops="${ZT_LOAD_MEM_LOOPS:-$(( ($(nproc) + 1) / 2 ))}"
mem_mib="${ZT_LOAD_MEM_MIB:-}"

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$0: no test tree in $build (build it first, or set ZT_LOAD_BUILD)" >&2
  exit 2
fi
case "$loops" in '' | *[!0-9]*) echo "$0: ZT_LOAD_LOOPS must be a number" >&2; exit 2 ;; esac
case "$niceness" in '' | *[!0-9]*) echo "$0: ZT_LOAD_NICE must be a number from 0 to 19" >&2; exit 2 ;; esac
case "$mem_loops" in '' | *[!0-9]*) echo "$0: ZT_LOAD_MEM_LOOPS must be a number" >&2; exit 2 ;; esac
if [ -z "$mem_mib" ]; then
  # The largest cache any processor reports ("32768K", "4M"), in MiB rounded up; twice that, so
  # that no copy is served from a cache.
  largest=0
  for f in /sys/devices/system/cpu/cpu*/cache/index*/size; do
    [ -r "$f" ] || continue
    size=$(cat "$f")
    case "$size" in
      *K) size=$(( (${size%K} + 1023) / 1024 )) ;;
      *M) size=${size%M} ;;
      *G) size=$(( ${size%G} * 1024 )) ;;
      *[!0-9]*) continue ;;
      *) size=$(( (size + 1048575) / 1048576 )) ;;
    esac
    [ "$size" -le "$largest" ] || largest=$size
  done
  mem_mib=$(( 2 * largest ))
  [ "$mem_mib" -ge 64 ] || mem_mib=64
fi
case "$mem_mib" in '' | *[!0-9]* | 0) echo "$0: ZT_LOAD_MEM_MIB must be a number of MiB above 0" >&2; exit 2 ;; esac
if [ "$mem_loops" -gt 0 ] && ! command -v python3 >/dev/null; then
  echo "$0: the memory loops need python3 (tools/setup.sh installs it); ZT_LOAD_MEM_LOOPS=0 runs without them" >&2
  exit 2
fi

if [ "${1:-}" = "--" ]; then
  shift
  cmd=("$@")
  [ ${#cmd[@]} -gt 0 ] || { echo "$0: nothing to run after --" >&2; exit 2; }
else
  cmd=(ctest --output-on-failure -j "$(nproc)" "$@")
fi

pids=()
run=""
stop_all() {
  local p
  # A signal to this script ends the run it started as well, not only the loops: the whole
  # process group of the run, so that ctest's tests (and their own children) end with it.
  if [ -n "$run" ]; then
    kill -TERM -- "-$run" 2>/dev/null || kill "$run" 2>/dev/null || true
    wait "$run" 2>/dev/null || true
  fi
  run=""
  for p in "${pids[@]}"; do
    kill "$p" 2>/dev/null || true
  done
  for p in "${pids[@]}"; do
    wait "$p" 2>/dev/null || true
  done
  pids=()
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

owner=$$
for ((i = 0; i < loops; i++)); do
  # The loop looks for this script every fifty thousand turns (a fraction of a second), so
  # it never outlives it even when the trap cannot run (kill -9).
  # shellcheck disable=SC2016
  nice -n "$niceness" bash -c '
    while kill -0 "$1" 2>/dev/null; do
      for ((n = 0; n < 50000; n++)); do :; done
    done' loadrun-loop "$owner" &
  pids+=("$!")
done
busy_pids=("${pids[@]}")
for ((i = 0; i < mem_loops; i++)); do
  # Each copy of the buffer takes some milliseconds; between two the loop looks whether this
  # script is still its parent, and ends once it is not. The source is written first, so that
  # its pages are the loop's own memory and not the one page of zeros the system shares.
  nice -n "$niceness" python3 -c '
import os, sys
owner, size = int(sys.argv[1]), int(sys.argv[2]) << 20
source = bytearray(b"\x5a") * size
target = bytearray(size)
while os.getppid() == owner:
    target[:] = source
    source[:] = target
' "$owner" "$mem_mib" &
  pids+=("$!")
done
effective=$(($(nice) + niceness))
[ "$effective" -le 19 ] || effective=19
echo "loadrun: $loops busy loops (pids ${busy_pids[*]:-none}) and $mem_loops memory loops copying $mem_mib MiB" \
  "(pids ${pids[*]:${#busy_pids[@]}}) at nice $effective; running: ${cmd[*]}" >&2

export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="${QTWEBENGINE_CHROMIUM_FLAGS:---disable-gpu}"
export QT_QUICK_BACKEND="${QT_QUICK_BACKEND:-software}"
cd "$build"
# In the background and waited for, so that a signal reaches the trap at once rather than
# when the run is over; in a process group of its own (setsid does not fork here: a background
# child of a script is no group leader, so the run's id is its group's).
setsid "${cmd[@]}" &
run=$!
status=0
wait "$run" || status=$?
run=""
stop_all
exit "$status"
