#!/usr/bin/env bash
# A person builds a model from scratch in the real modelconfig, with real keys and mouse
# clicks (xdotool) on a virtual X server: Add a model (a name edited in its middle, a
# number replaced through its selection), give it a point with the sensor named on the
# command line, save with Return; then start modelconfig again and find the model, its
# point and their fields as saved, in the program's list, the model files and the
# dialogs. A screenshot of each dialog on the way is kept in ARTEFACTS.
#
# usage: xdotool_build_a_model.sh MODELCONFIG GRAB_WINDOW SAMPLE_ROOT ARTEFACTS
# Exit status 77 (skipped) when xvfb-run or xdotool is not installed.
set -euo pipefail

. "$(dirname "$0")/xdotool_script.sh"

if [ "${1:-}" = --inside ]; then
  shift
  [ -z "${XDOTOOL_TRACE:-}" ] || set -x
  modelconfig=$1 grab=$2 root=$3 shots=$4

  . "$(dirname "$0")/xdotool_person.sh"

  # --- The first run: a new model with a point on sensor 7.
  "$modelconfig" --sensor 7 "$root" >"$root/first.txt" 2>&1 &
  pid=$!
  list=$(window "ZRN Model Configuration")
  units "$list" 410 207
  focus "$list"
  shot "$list" 01-model-list
  click "$list" 7 170 50 14  # Add

  add=$(window "Add Model")
  units "$add" 212 151
  focus "$add"
  click "$add" 80 18 115 12  # the name: "Gbox", then "ear" after its first letter
  typed Gbox
  keys Home Right
  typed ear
  click "$add" 80 36 50 12  # the number: "12", all of it selected, then "42"
  typed 12
  keys ctrl+a
  typed 42
  shot "$add" 02-add-model
  units "$add" 212 151
  click "$add" 48 126 50 14  # OK
  gone "Add Model"

  units "$list" 410 207
  focus "$list"
  keys Down Down Down Down  # from the first row, where Add leaves it, to the new model's
  shot "$list" 03-model-list-with-the-new-model
  click "$list" 271 170 50 14  # Point ...

  points=$(window "ZRN Point Configuration")
  units "$points" 410 206
  focus "$points"
  shot "$points" 04-point-list-empty
  click "$points" 7 170 50 14  # Add

  point=$(window "Add Point")
  units "$point" 212 209
  focus "$point"
  click "$point" 95 18 100 12  # the name
  typed Edge
  click "$point" 95 35 50 12  # the number
  typed 5
  click "$point" 130 102 65 14  # Sensor List ...

  sensors=$(window "Modify Point Sensor List")
  units "$sensors" 231 133
  focus "$sensors"
  click "$sensors" 120 62 45 14  # Add: the sensor the sensor box offers
  shot "$sensors" 05-sensor-list
  click "$sensors" 57 111 50 14  # OK
  gone "Modify Point Sensor List"

  units "$point" 212 209
  focus "$point"
  shot "$point" 06-add-point
  click "$point" 48 186 50 14  # OK
  gone "Add Point"

  units "$points" 410 206
  focus "$points"
  shot "$points" 07-point-list
  click "$points" 353 188 50 14  # Return: saves the model
  gone "ZRN Point Configuration"

  units "$list" 410 207
  focus "$list"
  keys Return  # Return of the model list: saves every model, then tells of those without points
  for _ in 1 2 3; do
    answer_box
  done
  ended "$pid" "Return of the model list"
  cp "$root/config/models.dat" "$root/saved-models.dat"  # as Return saved it

  # --- The second run: what was saved comes back.
  "$modelconfig" "$root" >"$root/second.txt" 2>&1 &
  pid=$!
  list=$(window "ZRN Model Configuration")
  units "$list" 410 207
  focus "$list"
  shot "$list" 08-model-list-again
  click "$list" 200 150 10 8  # the list below its rows: no row, the focus in the list
  keys Down Down Down Down Down  # to the fifth row
  click "$list" 271 170 50 14  # Point ...
  points=$(window "ZRN Point Configuration")
  units "$points" 410 206
  focus "$points"
  click "$points" 200 150 10 8
  keys Down  # the first point
  shot "$points" 09-point-list-again
  click "$points" 139 170 50 14  # Modify
  point=$(window "Modify Point")
  focus "$point"
  shot "$point" 10-modify-point-again
  keys Escape
  gone "Modify Point"
  focus "$points"
  keys Escape
  gone "ZRN Point Configuration"
  focus "$list"
  keys Escape
  ended "$pid" "Escape of the model list"
  exit 0
fi

outer_setup "$(basename "$0")" "$@"
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

run_inside 300
for run in first second; do
  echo "--- the $run run"
  cat "$work/$run.txt" 2>/dev/null || true
done
[ "$status" -eq 0 ] || fail "the window run failed ($status)"

config=$work/config
# What the first run saved: its account, the model's line in the index, its file with
# the phase, the point and its sensor; the models that were there stay as shipped.
grep -q '^Sensor: 7 (named with --sensor)$' "$work/first.txt" || fail "sensor 7 was not offered"
grep -Eq '^ +42  Gearbox +1 phase, 1 point$' "$work/first.txt" || fail "the first run did not add Gearbox 42"
tr -d '\r' <"$work/saved-models.dat" | grep -Eq $'^42\tGearbox +\ta000\t1000\tefff' ||
  fail "the saved models.dat lacks Gearbox 42, CYCLE, Default, INTERNAL"
[ -f "$config/Gearbox.mod" ] || fail "no Gearbox.mod"
mod=$(tr -d '\r' <"$config/Gearbox.mod")
grep -Eq $'^0\tPhase0 +\t1\t' <<<"$mod" || fail "Gearbox.mod lacks Phase0 running one point"
grep -Eq $'^5\tEdge +\t0100\t2\t1\t' <<<"$mod" ||
  fail "Gearbox.mod lacks point 5 Edge, SINGLE 2D, rate 2, step 1"
grep -Eq $'^7\t' <<<"$mod" || fail "Gearbox.mod lacks the point's sensor 7"
for f in "$work/shipped"/*.mod; do
  cmp -s "$f" "$config/$(basename "$f")" || fail "$(basename "$f") changed"
done
# What the second run found: the model with the number, modes, phase and point it was
# saved with.
grep -q '^Models before: 5$' "$work/second.txt" || fail "the second run did not find 5 models"
grep -Eq '^ +42  Gearbox +1 phase, 1 point$' "$work/second.txt" ||
  fail "the second run did not find Gearbox as number 42 with its phase and point"
tr -d '\r' <"$config/models.dat" | grep -Eq $'^42\tGearbox +\ta000\t1000\tefff' ||
  fail "models.dat after the second start lacks Gearbox 42, CYCLE, Default, INTERNAL"
ls "$shots"
echo "screenshots: $shots"
