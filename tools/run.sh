#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash tools/build.sh
if [ -x build/zentari ]; then
  exec build/zentari "$@"
fi
# The application shell is not built yet: run the smoke tests of what exists instead.
echo "zentari is not built yet (no application shell); running the smoke tests instead."
cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure
