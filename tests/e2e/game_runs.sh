#!/usr/bin/env bash
# The program boots, runs its frame loop at 30 frames a second and ends through the quit question.
# A second copy started while it runs raises the first and exits 0 at once.
set -euo pipefail
game="$1"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" GAME_BASE_DIR="$runtime" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

out=$(GAME_QUIT_AFTER_FRAMES=45 "$game" 2>"$runtime/err")
echo "$out"
grep -q "45 frames in" <<<"$out"
grep -q "Quit Game ?" "$runtime/err"

GAME_QUIT_AFTER_FRAMES=60 "$game" >"$runtime/first" 2>&1 &
first=$!
for _ in $(seq 100); do [ -S "$runtime/DIRAZA7ZE-$(id -u).sock" ] && break; sleep 0.05; done
start=$(date +%s%N)
"$game" >"$runtime/second" 2>&1
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second copy ended in ${elapsed} ms"
[ ! -s "$runtime/second" ]  # it printed nothing: it never ran a frame
wait "$first"
grep -q "60 frames in" "$runtime/first"
