#!/usr/bin/env bash
# The program at rest with 100,000 items open (a minute untouched, then again after two header
# clicks, a search and the cards), the first and the second click on a column header, and with
# --start-page a minute on the start page. Arguments go to at_rest.py (--help lists them).
# Needs Xvfb and xdotool; builds nothing itself.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
exec python3 "$here/bench/at_rest.py" --build "${ZT_BUILD_DIR:-$here/build}" "$@"
