#!/usr/bin/env bash
# Sets up, builds the game and the demo-data builder (nothing else) and starts the game. With no
# display the window is made offscreen; Ctrl-C ends the game. The build's own lines go to a log that
# is shown only when the build fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh game

mkdir -p build
log=build/run-build.log
echo -n "building the game..."
# The test suite and the benchmarks are configured only where their libraries are installed (the test
# command installs them and asks for both).
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
options=()
have libgtest-dev && have libgmock-dev || options+=(-DGAME_BUILD_TESTS=OFF)
have libbenchmark-dev || options+=(-DGAME_BUILD_BENCH=OFF)
if ! cmake --preset default "${options[@]}" >"$log" 2>&1; then
  echo " failed; the configure step said:"
  tail -n 40 "$log"
  exit 1
fi
# Ninja's status lines become one progress counter; everything else stays in the log.
set +e
cmake --build --preset default --target game demo_data -- -j"$(nproc)" 2>&1 | tee -a "$log" | {
  while IFS= read -r line; do
    if [[ $line =~ ^\[([0-9]+)/([0-9]+)\] ]] && [ -t 1 ]; then
      printf '\rbuilding the game... %s/%s' "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"
    fi
  done
}
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  echo " failed:"
  grep -v '^\[[0-9]*/[0-9]*\]' "$log" | tail -n 40
  echo "(the whole build log: $log)"
  exit 1
fi
if [ -t 1 ]; then printf '\rbuilding the game... done\n'; else echo " done"; fi

# Without game data of the user's own, the demo data set goes beside the program (existing files are
# kept).
if [ -z "${GAME_BASE_DIR:-}" ]; then
  echo "making demo data in build/default/bin"
  build/default/tools/demo_data build/default/bin
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ]; then
  echo "starting (no display: the window is drawn offscreen and the sound goes nowhere; Ctrl-C ends the game)"
  export SDL_VIDEODRIVER=offscreen
  export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
else
  echo "starting"
fi
exec build/default/bin/game "$@"
