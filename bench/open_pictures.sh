#!/usr/bin/env bash
# The thumbnail benchmark: `zentari file.znt` on a generated collection of 5,000 items with two
# pictures each, opened cold (no thumbnail cache) and warm, then 300 presses of Page Down in its
# cards. Arguments go to open_pictures.py (--help lists them). Needs Xvfb, xdotool, ImageMagick's
# import (for --screenshot) and Debian's python3-xlib; builds nothing itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec /usr/bin/python3 "$here/bench/open_pictures.py" --build "${ZT_BUILD_DIR:-$here/build}" "$@"
