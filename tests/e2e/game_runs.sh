#!/usr/bin/env bash
# The program boots, runs its frame loop at 30 frames a second and ends through the quit question.
# A second copy started while it runs raises the first, says so and exits 0 at once. SIGINT, SIGTERM and
# SIGHUP end it through its teardown on both hosts. Invalid settings stop the start with a message.
# Broken data files (the demo data set, made by the second argument, then broken as a new user's might
# be) are each refused with one line naming the file, and the game runs on. A pad script plays the
# pad; a bad one is refused.
set -euo pipefail
set -m  # background copies get SIGINT like any other signal
game="$1"
demo_data="$2"
runtime=$(mktemp -d)
# On a failure the step and what the program wrote (a sanitizer's report among it) are shown before the
# folder goes.
show_outputs() {
  for f in out err first second signalled broken; do
    if [ -s "$runtime/$f" ]; then echo "--- the program's output ($f):"; cat "$runtime/$f"; fi
  done
}
trap 'echo "failed at line $LINENO: $BASH_COMMAND" >&2' ERR
# A copy still running (a step failed while it ran) is ended before the folder goes.
trap 'code=$?; trap - ERR; [ "$code" -eq 0 ] || show_outputs >&2
      for job in $(jobs -p); do kill "$job" 2>/dev/null || true; done
      rm -rf "$runtime"; exit "$code"' EXIT
export XDG_RUNTIME_DIR="$runtime" GAME_BASE_DIR="$runtime" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
socket="$runtime/DIRAZA7ZE-$(id -u).sock"
# Polls the test every 50 ms while the copy `pid` runs: a loaded machine or a sanitizer build may take
# minutes to boot, so only a copy that has ended, or ten minutes by the clock (a hang), end the wait.
wait_until() {
  local pid="$1"
  shift
  local deadline=$(( $(date +%s) + 600 ))
  while [ "$(date +%s)" -lt "$deadline" ]; do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
wait_for_socket() { wait_until "$1" test -S "$socket"; }
# The boot's card check makes the save file (renamed into place whole).
wait_for_save() { wait_until "$1" test -f "$runtime/SaveData.dat"; }

GAME_QUIT_AFTER_FRAMES=45 "$game" >"$runtime/out" 2>"$runtime/err"
out=$(cat "$runtime/out")
echo "$out"
grep -q "45 frames in .* per second)" <<<"$out"
grep -qx "quit question answered yes (no display)" "$runtime/err"
! grep -q "Quit Game ?" "$runtime/err"

# The first copy runs until the second has ended (however long its start takes), then is ended.
"$game" >"$runtime/first" 2>&1 &
first=$!
wait_for_socket "$first"
start=$(date +%s%N)
"$game" >"$runtime/second" 2>&1
elapsed=$(( ($(date +%s%N) - start) / 1000000 ))
echo "second copy ended in ${elapsed} ms"
# It says so in one line and never ran a frame.
[ "$(cat "$runtime/second")" = "vesperine 4 is running already: its window was brought forward" ]
kill -s TERM "$first"
code=0
wait "$first" || code=$?
[ "$code" -eq 143 ]
grep -q "frames in" "$runtime/first"

# A signal: the summary is printed, the save file is whole, the exit code is 128 + the signal.
for run in "null INT 2" "null TERM 15" "null HUP 1" "sdl HUP 1" "sdl INT 2"; do
  read -r host name number <<<"$run"
  rm -f "$runtime/SaveData.dat"
  GAME_HOST="$host" "$game" >"$runtime/signalled" 2>&1 &
  pid=$!
  wait_for_socket "$pid"
  wait_for_save "$pid"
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
  GAME_QUIT_AFTER_FRAMES="$value" "$game" 2>"$runtime/err" >/dev/null || code=$?
  err=$(cat "$runtime/err")
  [ "$code" -eq 1 ] && grep -q "GAME_QUIT_AFTER_FRAMES=$value is not a number of frames" <<<"$err"
done
# A pad script drives the run (here start held for a few frames on the title); one with a bad line, or
# a file that cannot be read, stops the start with one line naming the file and the fault.
printf '# the title\n10 -\n5 start\n10 - main=0,-127\n' >"$runtime/good.pad"
for host in sdl null; do
  GAME_HOST="$host" GAME_PAD_SCRIPT="$runtime/good.pad" GAME_QUIT_AFTER_FRAMES=30 "$game" >"$runtime/out" 2>"$runtime/err"
  grep -q "30 frames in" "$runtime/out"
done
printf '20 -\n5 start+jump\n' >"$runtime/bad.pad"
for run in "bad.pad|$runtime/bad.pad: line 2: unknown button 'jump'" \
           "missing.pad|$runtime/missing.pad: cannot be read (No such file or directory)"; do
  file="${run%%|*}"
  line="GAME_PAD_SCRIPT: ${run#*|}"
  code=0
  GAME_PAD_SCRIPT="$runtime/$file" GAME_QUIT_AFTER_FRAMES=60 "$game" 2>"$runtime/err" >/dev/null || code=$?
  cat "$runtime/err"
  [ "$code" -eq 1 ]
  [ "$(cat "$runtime/err")" = "$line" ]
done
touch "$runtime/plain"
for base in "$runtime/missing" "$runtime/plain"; do
  code=0
  GAME_BASE_DIR="$base" GAME_QUIT_AFTER_FRAMES=1 "$game" 2>"$runtime/err" >/dev/null || code=$?
  err=$(cat "$runtime/err")
  echo "$err"
  [ "$code" -eq 1 ] && grep -q "GAME_BASE_DIR names $base" <<<"$err"
done

# Broken data: a FIFO in place of the core package (an open that waited on it would hang the game), a
# title package too short to hold its slot count. Each is one line naming the file; the game ends.
data="$runtime/data"
"$demo_data" "$data" >/dev/null
rm "$data/etc/core.dat"
mkfifo "$data/etc/core.dat"
printf 'ab' >"$data/SS/eng/title.dat"
code=0
GAME_BASE_DIR="$data" GAME_QUIT_AFTER_FRAMES=30 timeout 600 "$game" >"$runtime/broken" 2>&1 || code=$?
cat "$runtime/broken"
[ "$code" -eq 0 ]
grep -q "30 frames in" "$runtime/broken"
[ "$(grep -c 'etc\\core.dat' "$runtime/broken")" -eq 1 ]
grep -qx 'DVD: etc\\core.dat: not a regular file (a FIFO); it is not read' "$runtime/broken"
[ "$(grep -c 'SS/eng/title.dat' "$runtime/broken")" -eq 1 ]
grep -qx 'title: SS/eng/title.dat: 2 bytes, too short for a package' "$runtime/broken"
