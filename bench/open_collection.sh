#!/usr/bin/env bash
# The start-up benchmark: `zentari file.znt` from process start to a settled window, at
# 1,000, 20,000 and 100,000 items (and without a file). Arguments go to open_collection.py
# (--help lists them). Needs Xvfb and xdotool; builds nothing itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 "$here/bench/open_collection.py" --build "${ZT_BUILD_DIR:-$here/build}" "$@"
