#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (then a short run of every fuzz target).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --preset default -j"$(nproc)"
scripts/fuzz.sh
