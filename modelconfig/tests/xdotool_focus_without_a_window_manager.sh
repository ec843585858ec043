#!/usr/bin/env bash
# A keyboard user at the real modelconfig on the sample folder, on a virtual X server
# with no window manager (a kiosk's display): after each dialog or message box closes,
# the next keys reach the window beneath it without a click or any other help.
# - Alt+A, Escape, Alt+A again opens Add Model again;
# - "TCPIP: GENERAL" picked in Add Model is refused with a message box that says why,
#   answered with Return; Add Model stays open and Escape closes it;
# - Down to Bracket, Alt+M, Escape, then Alt+O opens the point list, which the person
#   makes larger and closes with a click on Cancel where its layout, grown in
#   proportion, has it;
# - Alt+D asks, Escape answers No, and Escape ends the run as a Cancel.
# The run starts without XDG_RUNTIME_DIR, as a root shell has it, and prints nothing on
# standard error. Screenshots are kept in ARTEFACTS.
#
# usage: xdotool_focus_without_a_window_manager.sh MODELCONFIG GRAB_WINDOW SAMPLE_ROOT ARTEFACTS
# Exit status 77 (skipped) when xvfb-run or xdotool is not installed.
set -euo pipefail

. "$(dirname "$0")/xdotool_script.sh"

if [ "${1:-}" = --inside ]; then
  shift
  [ -z "${XDOTOOL_TRACE:-}" ] || set -x
  modelconfig=$1 grab=$2 root=$3 shots=$4
  . "$(dirname "$0")/xdotool_person.sh"

  # The window, once the keys just pressed opened it and it has the keyboard; a key
  # that went nowhere opens nothing.
  opened() {  # TITLE WHAT
    local id
    id=$(timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
    [ -n "$id" ] || fail "$2: no window \"$1\" appeared (the keys went nowhere)"
    keyboard "$id" "$2: window \"$1\""
    echo "$id"
  }
  box_opened() {  # WHAT
    local id
    for _ in $(seq 300); do
      id=$(message_box | head -n 1)
      [ -z "$id" ] || { keyboard "$id" "$1: the message box"; echo "$id"; return 0; }
      sleep 0.1
    done
    fail "$1: no message box appeared"
  }
  box_gone() {  # WINDOW WHAT
    for _ in $(seq 300); do
      xdotool getwindowname "$1" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
    fail "$2: the message box stayed open (the key went elsewhere)"
  }

  "$modelconfig" "$root" >"$root/run.txt" 2>"$root/stderr.txt" &
  pid=$!
  list=$(window "ZRN Model Configuration")
  shot "$list" 01-model-list
  keys alt+a
  add=$(opened "Add Model" "Alt+A")
  shot "$add" 02-add-model
  keys Escape
  gone "Add Model"
  keyboard "$list" "the model list after Add Model closed"
  keys alt+a  # no click, no focus given by the test
  opened "Add Model" "Alt+A after Add Model closed" >/dev/null
  typed Gear
  keys Tab
  typed 12
  keys Tab Tab Tab End  # the output box: its last entry, "TCPIP: GENERAL"
  keys Return
  box=$(box_opened "Return with TCPIP: GENERAL")
  shot "$box" 03-general-refused
  keys Return  # the message box has the keys
  box_gone "$box" "Return on the message box"
  add=$(opened "Add Model" "after the refusal")
  keys Escape  # Add Model has them again
  gone "Add Model"
  keyboard "$list" "the model list after Add Model closed again"

  keys Down Down Down Down  # the list has them: Bracket, the fourth row
  keys alt+m
  opened "Modify Model" "Alt+M" >/dev/null
  keys Escape
  gone "Modify Model"
  keyboard "$list" "the model list after Modify Model closed"
  keys alt+o
  points=$(opened "ZRN Point Configuration" "Alt+O after Modify Model closed")
  shot "$points" 04-point-list
  # The person makes the point list larger: the list and the button rows follow the
  # width, so a click where the template places Cancel, in proportion, is Cancel.
  units "$points" 410 206  # at the opening height: the height of a button
  eval "$(xdotool getwindowgeometry --shell "$points")"
  xdotool windowmove --sync "$points" 0 0  # all of it on the screen
  xdotool windowsize --sync "$points" $((WIDTH + 240)) $((HEIGHT + 120))
  # The program takes the new size before the click that follows it.
  shot "$points" 05-point-list-enlarged
  # Cancel's place (297, 188, 50 by 14 units) across the grown width and down the
  # grown height; its height stays.
  eval "$(xdotool getwindowgeometry --shell "$points")"
  xdotool mousemove --window "$points" $(((297 * 2 + 50) * WIDTH / 820)) \
    $((188 * HEIGHT / 206 + 7 * base_y / 8)) click 1
  gone "ZRN Point Configuration"
  keyboard "$list" "the model list after the point list closed"

  keys alt+d
  box=$(box_opened "Alt+D after the point list closed")
  keys Escape  # No
  box_gone "$box" "Escape on the message box"
  keyboard "$list" "the model list after the message box closed"
  keys Escape  # Cancel of the model list
  ended "$pid" "Escape after the message box closed"
  exit 0
fi

outer_setup "$(basename "$0")" "$@"
unset XDG_RUNTIME_DIR

run_inside 150
cat "$work/run.txt" 2>/dev/null || true
[ "$status" -eq 0 ] || fail "the window run failed ($status)"
if [ -s "$work/stderr.txt" ]; then
  fail "the run printed on standard error: $(cat "$work/stderr.txt")"
fi
grep -q '^Models after: 4$' "$work/run.txt" || fail "Cancel did not leave the four models"
diff -r "$work/shipped" "$work/config" || fail "the cancelled run changed the folder"
ls "$shots"
echo "screenshots: $shots"
