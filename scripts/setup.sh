#!/usr/bin/env bash
# Installs the Debian packages the build needs, only those that are missing. "scripts/setup.sh game"
# installs what the game and the demo-data builder need; with no argument, also the test suite's
# (with the keyboard play's virtual X server and tools), the benchmarks' and the fuzz targets' (clang).
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache git lld
  libsdl2-dev libepoxy-dev libgl1-mesa-dri libegl-mesa0 libimgui-dev
  libvorbis-dev libogg-dev
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
)
if [ "${1:-}" != game ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev)
  # The layer tests' scripts (they read the archives with binutils' nm, which g++ brings).
  packages+=(python3)
  # The keyboard play: a virtual X server, real key events and screenshots of the window.
  packages+=(xvfb xdotool imagemagick)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then sudo_cmd=(sudo); else
    echo "Missing packages (${missing[*]}); run this script as root to install them." >&2
    exit 1
  fi
fi
# The package tools' own lines go to a log that is shown only when they fail.
echo "installing ${missing[*]}..."
log=$(mktemp)
export DEBIAN_FRONTEND=noninteractive
if ! { "${sudo_cmd[@]}" apt-get update -qq && \
       "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
  cat "$log" >&2
  rm -f "$log"
  echo "The packages could not be installed." >&2
  exit 1
fi
rm -f "$log"
