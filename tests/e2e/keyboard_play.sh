#!/usr/bin/env bash
# The demo played from the keyboard, as a person plays it: the game on the SDL host in a window of a
# virtual X server (Xvfb), real key events through the window system (xdotool's keydown and keyup,
# held as long as a person holds them), and at each step a screenshot of the window checked: the share
# of its lit pixels, and a small golden picture within a tolerance. The run prints the step it fails
# at and keeps that step's last picture beside the test (keyboard_play_<step>.png).
#
# Arguments: the game, the demo-data builder, the folder of the golden pictures. GAME_UPDATE_GOLDEN=1
# writes the golden pictures instead of checking them (each once the window's picture has settled).
# Without the tools (scripts/setup.sh installs them) the test is skipped (exit code 77).
set -euo pipefail
game="$1"
demo_data="$2"
golden="$3"

for tool in Xvfb xdotool import convert compare; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup.sh installs the test set)"
    exit 77
  fi
done

# The comparison: a window's picture scaled to 128 by 75; a pixel is off when a channel differs by
# more than 10 %, and at most 1.5 % of the pixels (144 of 9,600) may be off: a run's pictures stay
# within 0.6 % of the goldens (the title's highlight pulses), consecutive steps' differ in 3.5 % or
# more. A pixel is lit when its grey level is above 20 %.
readonly kSize=128x75 kPixels=9600 kFuzz=10% kMostOff=144 kLit=20%
# A tap is held as long as a person holds a key he presses; the screenshots are taken this often.
readonly kTap=0.3 kPoll=0.25

work=$(mktemp -d)
xvfb=""
game_pid=""
step_name="the start"
finish() {
  local code=$?
  trap - EXIT
  # A copy left running is ended; one that waits in a box for its answer takes a second signal.
  if [ -n "$game_pid" ]; then
    kill "$game_pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    kill -s KILL "$game_pid" 2>/dev/null || true
    wait "$game_pid" 2>/dev/null || true
  fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  if [ "$code" -ne 0 ] && [ "$code" -ne 77 ]; then
    echo "keyboard play: failed at step \"$step_name\"" >&2
    for f in game.out game.err xvfb.err; do
      if [ -s "$work/$f" ]; then echo "--- $f:" >&2; tail -n 30 "$work/$f" >&2; fi
    done
  fi
  rm -rf "$work"
  exit "$code"
}
trap finish EXIT

# A display of its own: Xvfb picks a free number and writes it to the file. It has only the built-in
# core fonts, as a bare X server: SDL's message box cannot be drawn there, so the quit question is
# always the box the platform draws itself, the same picture on every machine.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -fp built-ins 3>"$work/display" 2>"$work/xvfb.err" &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

"$demo_data" "$work/data" >/dev/null
# Starts the game on the data (its save file among them) and types into its window.
start_game() {
  env -u SDL_AUDIODRIVER SDL_VIDEODRIVER=x11 GAME_AUDIO=none GAME_BASE_DIR="$work/data" XDG_RUNTIME_DIR="$work" \
    "$game" >"$work/game.out" 2>"$work/game.err" &
  game_pid=$!
  game_window=$(timeout 60 xdotool search --sync --name '^vesperine 4$' | head -n 1)
  [ -n "$game_window" ] || { echo "the game's window did not appear" >&2; exit 1; }
  window="$game_window"
  timeout 10 xdotool windowfocus --sync "$window"
}
# The game ends through its teardown, as on any ending signal: status 143 and its closing line.
end_game() {
  local code=0
  kill -s TERM "$game_pid"
  for _ in $(seq 100); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
  ! kill -0 "$game_pid" 2>/dev/null
  wait "$game_pid" || code=$?
  game_pid=""
  [ "$code" -eq 143 ]
  grep -q "frames in" "$work/game.out"
}
start_game

# --- Pictures ---------------------------------------------------------------------------------------

shot() { import -window "$window" -resize "$kSize!" "png:$work/now.png" 2>/dev/null; }
lit_share() { convert "$work/now.png" -colorspace Gray -threshold "$kLit" -format '%[fx:mean]' info:; }
# Pixels of the picture off the given one.
pixels_off() { compare -metric AE -fuzz "$kFuzz" "$work/now.png" "$1" null: 2>&1 || true; }
# A golden named "name@WxH+X+Y" is a part of the scaled picture: the golden holds that part alone, and
# at most 1.5 % of its pixels may be off. crop_to cuts the picture to the part and sets file and most;
# a whole picture keeps both as they are.
crop_to() {
  file="$golden/${1%@*}.png"
  most=$kMostOff
  case "$1" in
    *@*)
      local part="${1#*@}" w h
      w=${part%%x*}; h=${part#*x}; h=${h%%+*}
      convert "$work/now.png" -crop "$part" +repage "png:$work/now.png"
      most=$(( w * h * 15 / 1000 ))
      ;;
  esac
}
in_range() { awk -v v="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(v >= lo && v <= hi) }'; }
game_running() {
  kill -0 "$game_pid" 2>/dev/null && return 0
  echo "the game ended" >&2
  exit 1
}

# Whether the picture is not the step before's (a part of another size always differs).
not_the_previous() {
  [ -f "$work/previous.png" ] || return 0
  local off
  off=$(pixels_off "$work/previous.png")
  ! [ "$off" -le "$most" ] 2>/dev/null
}

# Waits until the window shows the step's picture: its lit share in range and, unless the golden is
# "-", the golden within the tolerance (updating: a golden still matched is kept; else until the picture
# has settled on one that is not the step before's, then kept).
await() {
  local name="$1" lo="$2" hi="$3" seconds="$4" file most
  local deadline=$(( $(date +%s) + seconds )) lit="" off="-" settled=0
  rm -f "$work/anchor.png"
  while [ "$(date +%s)" -lt "$deadline" ]; do
    game_running
    shot || { sleep "$kPoll"; continue; }
    lit=$(lit_share)
    crop_to "$name"
    if in_range "$lit" "$lo" "$hi"; then
      if [ "$name" = "-" ]; then return 0; fi
      if [ "${GAME_UPDATE_GOLDEN:-}" = 1 ] && [ -f "$file" ] && [ "$(pixels_off "$file")" -le "$most" ]; then
        # Updating keeps a golden the window still matches.
        cp "$work/now.png" "$work/previous.png"
        echo "  lit share $lit, still matches $name"
        return 0
      fi
      if [ "${GAME_UPDATE_GOLDEN:-}" = 1 ]; then
        # Settled: a second of pictures all within the tolerance of its first (a slow walk drifts
        # out of it, a pulsing highlight does not), and not the step before's picture.
        if [ -f "$work/anchor.png" ] && [ "$(pixels_off "$work/anchor.png")" -le "$most" ] &&
           not_the_previous; then
          settled=$((settled + 1))
          if [ "$settled" -ge 4 ]; then
            cp "$work/now.png" "$file"
            cp "$work/now.png" "$work/previous.png"
            rm -f "$work/anchor.png"
            echo "  wrote $file (lit share $lit)"
            return 0
          fi
        else
          settled=0
          cp "$work/now.png" "$work/anchor.png"
        fi
      else
        off=$(pixels_off "$file")
        if [ "$off" -le "$most" ] 2>/dev/null; then
          echo "  lit share $lit, $off pixels off $name"
          return 0
        fi
      fi
    fi
    sleep "$kPoll"
  done
  import -window "$window" "png:$PWD/keyboard_play_${step_name// /_}.png" 2>/dev/null || true
  echo "after ${seconds} s: lit share ${lit:-none} (wanted $lo to $hi), $off pixels off $file (at most $most); the last picture: $PWD/keyboard_play_${step_name// /_}.png" >&2
  exit 1
}

# --- Keys -------------------------------------------------------------------------------------------

# A modifier key is sent by its key code: named by its key symbol, xdotool presses the first key of
# the modifier's group with it (right Shift came with left Shift, the knife's key, and the gun was
# never readied). The code is the one the display's own key map gives the symbol.
xkbcomp -xkb "$DISPLAY" - >"$work/keymap" 2>/dev/null || true
key() {
  case "$1" in
    Shift_* | Control_* | Alt_* | Super_* | Meta_*) ;;
    *) echo "$1"; return ;;
  esac
  local code
  code=$(awk -v sym="$1" '
    /^[[:space:]]*<[^>]+>[[:space:]]*=[[:space:]]*[0-9]+;/ { line = $0; gsub(/[<>;=]/, " ", line); split(line, f, " "); code[f[1]] = f[2] }
    /^[[:space:]]*key <[^>]+>/ && !done {
      name = $0; sub(/^[^<]*</, "", name); sub(/>.*/, "", name)
      first = $0; sub(/^[^[]*\[[[:space:]]*/, "", first); sub(/[],[:space:]].*/, "", first)
      if (first == sym) { done = 1; print code[name] }
    }' "$work/keymap")
  [ -n "$code" ] || { echo "the display's key map has no $1" >&2; exit 1; }
  echo "$code"
}
tap() { local k; k=$(key "$1"); xdotool keydown "$k"; sleep "$kTap"; xdotool keyup "$k"; }
hold() { local k; k=$(key "$1"); xdotool keydown "$k"; }
release() { local k; k=$(key "$1"); xdotool keyup "$k"; }
pause() { sleep "$1"; }
# The title's logo, skipped by M as a person skips it: one press a second after it shows, inside the
# logo's window for a press. The animation after it then plays out to the menu. A second press would
# land on the menu itself (and start a new game) whenever the first came late enough to skip the
# animation instead, as it does on a loaded machine.
skip_opening() {
  local logo=0
  for _ in $(seq 80); do
    shot && in_range "$(lit_share)" 0.01 0.08 && { logo=1; break; }
    sleep "$kPoll"
  done
  [ "$logo" = 1 ] || return 0
  pause 1
  tap m
}

# r120's closing scenes, skipped by Escape as a person skips them: pressed while a scene shows (its
# clip's bright picture or the bare hall), again every second and a half while one still shows, until
# r100 comes. A press made before the first scene has started is lost, as it is for a person, so none is
# made while the screen is dark between the title and the scenes, nor once r100 shows (Escape there
# opens the options).
skip_scenes() {
  local deadline=$(( $(date +%s) + 40 )) lit
  while [ "$(date +%s)" -lt "$deadline" ]; do
    game_running
    shot || { sleep "$kPoll"; continue; }
    [ "$(pixels_off "$golden/r100_arrival.png")" -le "$kMostOff" ] && return 0
    lit=$(lit_share)
    if in_range "$lit" 0.60 1.00 || [ "$(pixels_off "$golden/r120_hall.png")" -le "$kMostOff" ]; then
      tap Escape
      pause 1.5
    else
      sleep "$kPoll"
    fi
  done
}

# The window of a message box, named by its caption, becomes the one pictured and typed into.
box_window() {
  local box
  box=$(timeout 20 xdotool search --sync --name "^$1\$" | head -n 1)
  [ -n "$box" ] || { echo "no box \"$1\" opened" >&2; exit 1; }
  window="$box"
  timeout 10 xdotool windowfocus --sync "$window"
}

# The game's window again.
game_window() {
  window="$game_window"
  timeout 10 xdotool windowfocus --sync "$window"
}

# Fires the gun held ready: Return pressed the given number of times, a second and a half apart, at
# the pace of a person who looks where each shot went, as the enemy comes on.
fire() {
  for _ in $(seq "$1"); do
    game_running
    tap Return
    pause 1.5
  done
}

# W held in bursts, as a person walks up to what he cannot see from afar, with Return pressed at each
# stop (it takes whatever lies there): until the screen goes dark and stays so, as it does at once when
# Return at the herb asks whether to take it (the item view behind the question shows the herb alone on
# black) or Return at the save point opens the card screen. After each Return the picture is watched for two
# seconds or more, so that W is never held while the question or the slot list opens (it would move
# the cursor). A slow machine only walks less a burst.
walk_and_act_until_dark() {
  local dark
  for _ in $(seq 120); do
    game_running
    hold w
    pause 1.2
    release w
    tap Return
    dark=0
    for _ in $(seq 8); do
      if shot && in_range "$(lit_share)" 0.00 0.20; then dark=$((dark + 1)); else dark=0; fi
      [ "$dark" -ge 3 ] && return 0
      sleep "$kPoll"
    done
  done
}

# --- The steps --------------------------------------------------------------------------------------
#
# One row a step: its name; the keys a person presses (the functions above, ";" between them); the
# picture it then waits for (a golden's name under golden/, or "-" for the lit share alone), the lit
# share's range and the most seconds it waits; the keys after the picture came (a held key released).
# A new step is one more row, in the order of play.
run() {
  local name="$1" keys="$2" picture="$3" lo="$4" hi="$5" seconds="$6" after="$7"
  step_name="$name"
  echo "step: $name (at $(( $(date +%s) - start )) s)"
  eval "$keys"
  await "$picture" "$lo" "$hi" "$seconds"
  eval "$after"
}

start=$(date +%s)
run "the title"             "skip_opening"  title_menu          0.12 0.35 40 ""
run "LOAD chosen"           "tap s"         title_load          0.12 0.35 10 ""
run "OPTIONS chosen"        "tap s"         title_options       0.12 0.35 10 ""
run "QUIT chosen"           "tap s"         title_quit          0.12 0.35 10 ""
run "the quit question"     "tap m; box_window Exit" quit_box   0.50 1.00 10 ""
run "the quit question answered no" "tap Escape; game_window" title_quit 0.12 0.35 10 ""
run "START chosen"          "tap s"         title_menu          0.12 0.35 10 ""
run "a new game"            "tap m"         -                   0.60 1.00 20 ""
run "r120's scenes skipped" "skip_scenes"   r100_arrival        0.20 0.60 20 ""
run "walking to a message"  "hold w"        r100_message        0.20 0.60 30 "release w"
run "the message closed"    "tap Control_R" r100_message_closed 0.20 0.60 10 ""
run "walking to the door"   "hold w"        "door_prompt@40x3+40+64" 0.20 0.60 20 "release w"
run "the door opened"       "tap Control_R" r100_door_open      0.20 0.60 10 ""
run "the gun readied"       "pause 2; hold Shift_R; pause 1" -  0.20 0.60 10 ""
run "four shots fired"      "fire 4"        -                   0.20 0.60 10 "release Shift_R"
run "walking to the herb's question" "walk_and_act_until_dark" "herb_question@48x44+40+18" 0.02 0.06 30 ""
run "the herb taken"        "tap Return"    -                   0.20 0.60 10 ""
run "walking on to the save point" "walk_and_act_until_dark" save_list 0.05 0.40 30 ""
run "the save question"     "tap Return"    "save_question@128x16+0+58" 0.05 0.40 20 ""
run "saved"                 "tap Return"    "save_done@128x16+0+58" 0.05 0.40 30 ""
run "the notice closed"     "tap Return"    -                   0.20 0.60 20 ""
run "the case with the herb" "tap i"        "case_herb@40x18+34+37" 0.02 0.40 20 ""
run "the case closed"       "tap i"         -                   0.20 0.60 20 ""
step_name="the end of the first run"
end_game

# A new start on the same data: the title's Load, the saved slot, yes; the saved room with the herb.
step_name="a new start"
start_game
run "the title again"       "skip_opening"  title_menu          0.12 0.35 40 ""
run "Load chosen"           "tap s"         title_load          0.12 0.35 10 ""
run "the load list"         "tap Return"    load_list           0.05 0.40 20 ""
run "the load question"     "tap Return"    "load_question@128x16+0+58" 0.05 0.40 20 ""
run "the save loaded"       "tap Return"    -                   0.20 0.60 60 ""
run "the loaded case"       "tap i"         "case_herb@40x18+34+37" 0.02 0.40 20 ""
step_name="the end"
end_game
echo "played through in $(( $(date +%s) - start )) s"
