#!/usr/bin/env bash
# A keyboard user at the real modelconfig on the sample folder, on a virtual X server
# (xdotool, real keys and a few mouse clicks):
# - Tab alone walks the model list from its opening focus round to it again, and from
#   the list every button is reached by Tab (each identified by what Space on it does);
#   the same in the point list and in Add Point, whose read-only fields take no stop;
# - the sample Bracket's phase opens in Modify Phase, and Return closes it unchanged;
# - Modify Point cancelled after its sensor was deleted in Sensor List leaves the point
#   as it was: the saved file keeps the sensor, and a restart finds it.
# A screenshot of each dialog on the way is kept in ARTEFACTS.
#
# usage: xdotool_keys_and_cancel.sh MODELCONFIG GRAB_WINDOW SAMPLE_ROOT ARTEFACTS
# Exit status 77 (skipped) when xvfb-run or xdotool is not installed.
set -euo pipefail

. "$(dirname "$0")/xdotool_script.sh"

if [ "${1:-}" = --inside ]; then
  shift
  [ -z "${XDOTOOL_TRACE:-}" ] || set -x
  modelconfig=$1 grab=$2 root=$3 shots=$4
  . "$(dirname "$0")/xdotool_person.sh"

  tabs() {  # N: Tab pressed N times
    local k
    for ((k = 0; k < $1; ++k)); do
      xdotool key Tab
    done
  }
  # A click on a row of a list dialog's list: the list lies in its group box below the
  # box's title (7 units from the top, a line and a quarter high), under the 20 px
  # header; rows are 16 px. Each click 60 px aside from the last, in the row's first
  # column: two clicks on one spot in quick succession are a double click, which opens
  # the row.
  row_x=120
  click_row() {  # WINDOW ROW
    local y=$((7 * base_y / 8 + base_y + 2 * base_y / 8 + 1 + 20 + $2 * 16 + 8))
    row_x=$((300 - row_x))
    xdotool mousemove --window "$1" "$row_x" "$y" click 1
  }
  # The model list's list with the focus and Bracket (the fourth row) selected.
  at_bracket() {
    focus "$list"
    units "$list" 410 207
    click_row "$list" 3
  }

  # --- The first run.
  "$modelconfig" "$root" >"$root/first.txt" 2>&1 &
  pid=$!
  list=$(window "ZRN Model Configuration")
  units "$list" 410 207
  focus "$list"
  shot "$list" 01-model-list
  # From the opening focus (Add), ten Tabs go round its nine buttons and the list: Space
  # on the tenth stop is Add.
  tabs 10
  keys space
  add=$(window "Add Model")
  units "$add" 212 151  # the base units, from a dialog that keeps its width
  keys Escape
  gone "Add Model"

  # From the list, each button by the Tabs that reach it, Space on it, and what it does.
  at_bracket
  tabs 1
  keys space  # Add
  window "Add Model" >/dev/null
  keys Escape
  gone "Add Model"
  at_bracket
  tabs 2
  keys space  # Copy: Bracket_1, saved by Apply below
  no_box "Copy"
  at_bracket
  tabs 3
  keys space  # Modify
  window "Modify Model" >/dev/null
  keys Escape
  gone "Modify Model"
  at_bracket
  tabs 4
  keys space  # Delete asks first; Escape answers No
  answer_box Escape
  at_bracket
  tabs 7
  keys space  # Apply: every model's file
  for _ in $(seq 300); do
    [ -f "$root/config/Bracket_1.mod" ] && break
    sleep 0.1
  done
  [ -f "$root/config/Bracket_1.mod" ] || fail "Apply (seven Tabs from the list) wrote no Bracket_1.mod"

  # Phase (six Tabs): the sample phase takes Modify Phase and Return unchanged.
  at_bracket
  tabs 6
  keys space
  phases=$(window "ZRN Phase Configuration")
  units "$phases" 410 206
  focus "$phases"
  click_row "$phases" 0  # the phase
  keys alt+m
  phase=$(window "Modify Phase")
  focus "$phase"
  shot "$phase" 02-modify-phase
  keys Return
  gone "Modify Phase"
  no_box "Return of Modify Phase on the sample phase"
  focus "$phases"
  keys Return  # the phase list's Return: saves Bracket
  gone "ZRN Phase Configuration"

  # Point (five Tabs): the point list and Add Point by Tab alone.
  at_bracket
  tabs 5
  keys space
  points=$(window "ZRN Point Configuration")
  units "$points" 410 206
  focus "$points"
  shot "$points" 03-point-list
  tabs 8  # from Add round its seven buttons and the list: Space on Add
  keys space
  point=$(window "Add Point")
  focus "$point"
  shot "$point" 04-add-point
  # From the name: number, acquisition mode, column step, Sensor List (the read-only
  # "1" and number of sensors, and the disabled frequency, are passed over).
  tabs 4
  keys space
  sensors=$(window "Modify Point Sensor List")
  keys Escape
  gone "Modify Point Sensor List"
  focus "$point"
  keys Escape
  gone "Add Point"
  focus "$points"  # the cancelled Add left the focus in the list: one Tab to Add
  tabs 1
  keys space
  point=$(window "Add Point")  # nine Tabs round to the name, then eight more to Cancel
  focus "$point"
  tabs 9
  tabs 8
  keys space
  gone "Add Point"

  # Modify Point on Edge, its one sensor deleted in Sensor List, then Cancel.
  focus "$points"
  units "$points" 410 206
  click_row "$points" 0  # Edge
  keys alt+m
  point=$(window "Modify Point")
  units "$point" 212 209
  focus "$point"
  keys alt+s
  sensors=$(window "Modify Point Sensor List")
  focus "$sensors"
  keys alt+d  # Delete its one sensor
  shot "$sensors" 05-sensor-deleted
  units "$sensors" 231 133
  click "$sensors" 57 111 50 14  # OK
  gone "Modify Point Sensor List"
  focus "$point"
  shot "$point" 06-modify-point-without-its-sensor
  click "$point" 114 186 50 14  # Cancel
  gone "Modify Point"
  focus "$points"
  shot "$points" 07-point-list-after-cancel
  keys Return  # saves Bracket
  gone "ZRN Point Configuration"

  # Return (nine Tabs from the list) saves every model, asks about each built-in model
  # without points, and closes.
  at_bracket
  tabs 9
  keys space
  for _ in 1 2 3; do
    answer_box
  done
  ended "$pid" "Return"

  # --- The second run: what was saved comes back; Cancel (eight Tabs) ends it.
  cp -R "$root/config" "$root/saved"
  "$modelconfig" "$root" >"$root/second.txt" 2>&1 &
  pid=$!
  list=$(window "ZRN Model Configuration")
  focus "$list"
  at_bracket
  keys alt+o
  points=$(window "ZRN Point Configuration")
  focus "$points"
  units "$points" 410 206
  click_row "$points" 0  # Edge
  keys alt+m
  point=$(window "Modify Point")
  focus "$point"
  shot "$point" 08-modify-point-after-restart
  keys Escape
  gone "Modify Point"
  focus "$points"
  keys Return  # saves Bracket as it was loaded
  gone "ZRN Point Configuration"
  at_bracket
  tabs 8
  keys space  # Cancel
  ended "$pid" "Cancel"
  exit 0
fi

outer_setup "$(basename "$0")" "$@"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

run_inside 400
for run in first second; do
  echo "--- the $run run"
  cat "$work/$run.txt" 2>/dev/null || true
done
[ "$status" -eq 0 ] || fail "the window run failed ($status)"

# The cancelled Modify Point, the Modify Phase taken unchanged and both saves left
# Bracket's file as shipped: Edge keeps its sensor with its values.
cmp -s "$work/shipped/Bracket.mod" "$work/saved/Bracket.mod" ||
  fail "the first run changed Bracket.mod: $(diff "$work/shipped/Bracket.mod" "$work/saved/Bracket.mod" | tr -d '\r')"
# Copy and Apply, reached by Tab: the copy has Bracket's points.
[ -f "$work/saved/Bracket_1.mod" ] || fail "no Bracket_1.mod"
grep -q '^Models before: 5$' "$work/second.txt" || fail "the second run did not find 5 models"
grep -Eq '^ +3  Bracket +1 phase, 3 points$' "$work/second.txt" || fail "Delete's No lost Bracket"
grep -Eq '^ +[0-9]+  Bracket_1 +1 phase, 3 points$' "$work/second.txt" || fail "no Bracket_1 after the restart"
# The restart loaded Edge with its sensor: its Return wrote the file as it was, and
# Cancel wrote nothing more.
for f in "$work/saved"/*; do
  cmp -s "$f" "$work/config/$(basename "$f")" || fail "the second run changed $(basename "$f")"
done
ls "$shots"
echo "screenshots: $shots"
