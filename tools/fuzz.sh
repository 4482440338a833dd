#!/usr/bin/env bash
# Builds the reader's fuzz target with clang in build-fuzz/ and runs it from the committed seeds
# and dictionary (fuzz/corpus/fileformat/, fuzz/fileformat.dict):
#   bash tools/fuzz.sh            # 45 seconds
#   bash tools/fuzz.sh 600 -jobs=4
#   ZT_FUZZ_TARGET=reporttemplate bash tools/fuzz.sh   # the report template reader instead
#   ZT_FUZZ_TARGET=json bash tools/fuzz.sh             # the JSON readers of the cloud answers
#   ZT_FUZZ_TARGET=syncstream bash tools/fuzz.sh       # the reader of the cloud copies' stream
# New inputs the fuzzer finds go to build-fuzz/corpus/, crashes to build-fuzz/. Needs clang
# (Debian's clang package; the normal build does not).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
seconds="${1:-45}"
shift || true
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing: apt-get install clang" >&2
  exit 1
fi
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
if [ ! -f build-fuzz/build.ninja ]; then
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DZT_BUILD_FUZZ=ON -DZT_BUILD_TESTS=OFF -DZT_BUILD_BENCH=OFF
fi
name="${ZT_FUZZ_TARGET:-fileformat}"
cmake --build build-fuzz -j "${ZT_FUZZ_JOBS:-4}" --target "fuzz_$name"
# The reader of collection files keeps its finds in corpus/, as it always did.
found=corpus
[ "$name" = fileformat ] || found="corpus-$name"
mkdir -p "build-fuzz/$found"
dict=()
[ -f "$here/fuzz/$name.dict" ] && dict=(-dict="$here/fuzz/$name.dict")
# Leak checks off: Qt's script engine keeps memory the leak checker cannot see and reports it
# as lost at exit.
export ASAN_OPTIONS="detect_leaks=0 ${ASAN_OPTIONS:-}"
cd build-fuzz
exec "fuzz/fuzz_$name" "${dict[@]}" -max_len=65536 -rss_limit_mb=2048 \
  -max_total_time="$seconds" "$@" "$found" "$here/fuzz/corpus/$name"
