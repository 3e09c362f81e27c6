#!/usr/bin/env bash
# The program boots, runs its frame loop at 30 frames a second and ends through the quit question.
# A second copy started while it runs raises the first and exits 0 at once. SIGINT, SIGTERM and
# SIGHUP end it through its teardown on both hosts. Invalid settings stop the start with a message.
set -euo pipefail
set -m  # background copies get SIGINT like any other signal
game="$1"
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
export XDG_RUNTIME_DIR="$runtime" GAME_BASE_DIR="$runtime" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
socket="$runtime/DIRAZA7ZE-$(id -u).sock"
wait_for_socket() { for _ in $(seq 100); do [ -S "$socket" ] && return 0; sleep 0.05; done; return 1; }
# The boot's card check makes the save file (renamed into place whole); a loaded machine may take a while.
wait_for_save() { for _ in $(seq 400); do [ -f "$runtime/SaveData.dat" ] && return 0; sleep 0.05; done; return 1; }

out=$(GAME_QUIT_AFTER_FRAMES=45 "$game" 2>"$runtime/err")
echo "$out"
grep -q "45 frames in .* per second)" <<<"$out"
grep -qx "quit question answered yes (no display)" "$runtime/err"
! grep -q "Quit Game ?" "$runtime/err"

GAME_QUIT_AFTER_FRAMES=60 "$game" >"$runtime/first" 2>&1 &
first=$!
wait_for_socket
start=$(date +%s%N)
"$game" >"$runtime/second" 2>&1
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second copy ended in ${elapsed} ms"
[ ! -s "$runtime/second" ]  # it printed nothing: it never ran a frame
wait "$first"
grep -q "60 frames in" "$runtime/first"

# A signal: the summary is printed, the save file is whole, the exit code is 128 + the signal.
for run in "null INT 2" "null TERM 15" "null HUP 1" "sdl HUP 1" "sdl INT 2"; do
  read -r host name number <<<"$run"
  rm -f "$runtime/SaveData.dat"
  GAME_HOST="$host" "$game" >"$runtime/signalled" 2>&1 &
  pid=$!
  wait_for_socket
  wait_for_save
  sleep 0.1
  kill -s "$name" "$pid"
  code=0
  wait "$pid" || code=$?
  echo "$host host, SIG$name: exit code $code"
  [ "$code" -eq $((128 + number)) ]
  grep -q "frames in" "$runtime/signalled"
  [ "$(stat -c %s "$runtime/SaveData.dat")" -eq 846868 ]
done

# Settings that cannot be used stop the start at once, naming what is wrong.
for value in abc 0 -1; do
  code=0
  err=$(GAME_QUIT_AFTER_FRAMES="$value" "$game" 2>&1 >/dev/null) || code=$?
  [ "$code" -eq 1 ] && grep -q "GAME_QUIT_AFTER_FRAMES=$value is not a number of frames" <<<"$err"
done
touch "$runtime/plain"
for base in "$runtime/missing" "$runtime/plain"; do
  code=0
  err=$(GAME_BASE_DIR="$base" GAME_QUIT_AFTER_FRAMES=1 "$game" 2>&1 >/dev/null) || code=$?
  echo "$err"
  [ "$code" -eq 1 ] && grep -q "GAME_BASE_DIR names $base" <<<"$err"
done
