#!/usr/bin/env bash
# Checks that nothing only a test calls, sets up, builds and runs the whole test suite (then a short
# run of every fuzz target).
set -euo pipefail
cd "$(dirname "$0")/.."
# The Debian packages first: the checks below need python3, which a bare machine lacks.
scripts/setup.sh
# Nothing only a test calls: every function a header under src declares is reached from src or tools,
# or allowed with its reason (scripts/uncalled_allow.txt). Before the build, so it fails fast.
python3 scripts/uncalled.py
scripts/build.sh
export SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-offscreen}"
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
ctest --preset default -j"$(nproc)"
scripts/fuzz.sh
