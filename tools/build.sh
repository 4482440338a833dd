#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/ (incremental, ccache when present).
# Arguments name targets to build instead of the default set (the program and the tests).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash tools/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.ccache}"
# Paths inside the tree are hashed relative to it, so a fresh clone elsewhere reuses the cache.
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build build -j "$(nproc)" ${1:+--target "$@"}
