#!/usr/bin/env bash
# Builds a sanitizer-checked tree in build-<kind>/ and runs tests in it.
#   bash tools/sanitize.sh thread                 # the threaded tests under the thread checker
#   bash tools/sanitize.sh address+undefined      # every test under address and undefined checks
#   bash tools/sanitize.sh thread -R tst_storage  # further arguments go to ctest
#   ZT_SANITIZE_JOBS=2 ZT_SANITIZE_TARGETS="document_tst_formulas" \
#     bash tools/sanitize.sh address+undefined -R document_tst_formulas   # one test, two jobs
# Thread checks run the document tests and the database manager's by default: that is where the
# threads are (the record reader's batches, the thumbnail workers, the script watchdog, the
# manager's background read of the collection heads).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
kind="${1:-thread}"
shift || true
case "$kind" in
  address | undefined | thread | address+undefined) ;;
  *) echo "usage: $0 address|undefined|thread|address+undefined [ctest arguments]" >&2; exit 2 ;;
esac
bash tools/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
dir="build-${kind/+/-}"
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZT_SANITIZE="$kind" -DZT_BUILD_BENCH=OFF
fi
# Sanitized objects are large and slow to build; leave cores to whoever else is building.
# ZT_SANITIZE_TARGETS (blank-separated) builds only those, for a run restricted with -R.
# shellcheck disable=SC2086
cmake --build "$dir" -j "${ZT_SANITIZE_JOBS:-4}" ${ZT_SANITIZE_TARGETS:+--target $ZT_SANITIZE_TARGETS}

export QT_QPA_PLATFORM=offscreen
# Debian's Qt is not built with the thread checker: synchronisation inside Qt is invisible to
# it, so tools/tsan.supp names the frames inside Qt's libraries where that shows. Our own code
# is never suppressed there.
export TSAN_OPTIONS="suppressions=$here/tools/tsan.supp second_deadlock_stack=1 history_size=4 ${TSAN_OPTIONS:-}"
# Qt's own event dispatcher instead of GLib's, whose internal locks the checker cannot see either.
export QT_NO_GLIB=1
# Qt's script engine keeps memory the leak checker cannot see and would report at exit.
export ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1 halt_on_error=1 ${UBSAN_OPTIONS:-}"
args=("$@")
if [ "$kind" = thread ] && [ ${#args[@]} -eq 0 ]; then
  args=(-R '^(document_|app_tst_openfiledlg$)')
fi
cd "$dir"
ctest --output-on-failure -j "${ZT_SANITIZE_JOBS:-4}" "${args[@]}"
