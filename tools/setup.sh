#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Safe to run again: it does nothing once everything is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config lld
  qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev libxcb1-dev
  qtwebengine5-dev libqt5webchannel5-dev libqt5svg5-dev libqt5xmlpatterns5-dev
  libqt5opengl5-dev qttools5-dev-tools
  libopencv-videoio-dev libopencv-imgproc-dev libopencv-core-dev
  fonts-font-awesome fonts-liberation fonts-dejavu-core
  libjs-jquery
  xvfb xauth xdotool x11-utils python3-xlib
  zbar-tools poppler-utils
  openssl
  python3
  shared-mime-info desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package manager's locks (a fresh machine runs its own first):
# wait for them, at most this many seconds, instead of stopping at once.
LOCK_WAIT_S=${ZT_APT_LOCK_WAIT:-600}
LOCK_WAIT=(-o "DPkg::Lock::Timeout=$LOCK_WAIT_S")
# The option waits for the dpkg lock that install takes; update takes the lists' lock, which
# it does not wait for, so update is tried again until the same bound.
deadline=$((SECONDS + LOCK_WAIT_S))
until out=$($SUDO env LC_ALL=C apt-get "${LOCK_WAIT[@]}" update -qq 2>&1); do
  if ! grep -q "Could not get lock" <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
    echo "$out" >&2
    exit 1
  fi
  sleep 5
done
if [ -n "$out" ]; then echo "$out"; fi
$SUDO apt-get "${LOCK_WAIT[@]}" install -y -qq --no-install-recommends "${missing[@]}"
