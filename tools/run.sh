#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program with the given arguments
# (for example a collection: bash tools/run.sh ~/Documents/Stamps.znt).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "zentari needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is set." >&2
  echo "Run it from a desktop session (or under xvfb-run for a window nobody sees)." >&2
  exit 1
fi
# Arguments name files relative to where the command was given.
callerDir="$(pwd)"
(cd "$here" && bash tools/build.sh zentari)
if [ ! -x "$here/build/zentari" ]; then
  echo "The build did not produce build/zentari." >&2
  exit 1
fi
if [ "$(id -u)" -eq 0 ]; then
  # The web engine's sandbox refuses to run as root.
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
cd "$callerDir"
exec "$here/build/zentari" "$@"
