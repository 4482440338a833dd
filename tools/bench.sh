#!/usr/bin/env bash
# Builds and runs the benchmarks in bench/ (all, or those named on the command line).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash tools/build.sh zt_benches
export QT_QPA_PLATFORM=offscreen
# The benchmarks build the whole controller, web pane included, like the tests do.
export QTWEBENGINE_DISABLE_SANDBOX=1
export QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu"
export QT_QUICK_BACKEND=software
export ZT_DATA_DIR="$here/build/ztdata"
# Scripts run in the script process, which a benchmark does not find beside itself.
export ZT_SCRIPT_PROGRAM="$here/build/zentari-script"
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build/bench/bench_*; do [ -x "$f" ] && names+=("$(basename "$f")"); done
  names+=(open_collection open_pictures at_rest)
fi
for n in "${names[@]}"; do
  echo "== $n"
  # The start-up and thumbnail benchmarks start the real program under a display of their own.
  if [ "$n" = open_collection ]; then
    (unset QT_QPA_PLATFORM QT_QUICK_BACKEND; bash bench/open_collection.sh 1000 20000 100000)
  elif [ "$n" = open_pictures ]; then
    (unset QT_QPA_PLATFORM QT_QUICK_BACKEND; bash bench/open_pictures.sh)
  elif [ "$n" = at_rest ]; then
    (unset QT_QPA_PLATFORM QT_QUICK_BACKEND; bash bench/at_rest.sh --start-page --floor)
  else
    "build/bench/$n"
  fi
done
