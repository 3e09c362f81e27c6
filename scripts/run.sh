#!/usr/bin/env bash
# Sets up, builds and starts the game. With no display the window is made offscreen; Ctrl-C closes it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
# Without game data of the user's own, the demo data set goes beside the program (existing files are
# kept).
if [ -z "${GAME_BASE_DIR:-}" ]; then
  build/default/tools/demo_data build/default/bin
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "No display: the window is drawn offscreen (SDL_VIDEODRIVER=offscreen). Ctrl-C ends the game."
  export SDL_VIDEODRIVER=offscreen
fi
export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
exec build/default/bin/game "$@"
