# The steps of a person at modelconfig's windows on a virtual X server (xdotool), for the
# window tests; sourced inside xvfb-run. Needs fail(), $grab (the screenshot tool) and
# $shots (the folder of the screenshots).

# The bounds of the waits below: each is many times what its step takes on a loaded
# machine, and reaching it fails the run.
#
# The window that has the keyboard, once the program gave it (a dialog takes it when it
# opens, the window beneath it when it closes).
keyboard() {  # WINDOW WHAT
  for _ in $(seq 300); do
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "$2: the keyboard never came to it (it is at $(xdotool getwindowfocus -f 2>/dev/null))"
}
# A window by its whole title, once it shows and has the keyboard.
window() {
  local id
  id=$(timeout 120 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) ||
    fail "no window \"$1\" appeared"
  [ -n "$id" ] || fail "no window \"$1\" appeared"
  keyboard "$id" "window \"$1\""
  echo "$id"
}
gone() {
  for _ in $(seq 300); do
    xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  fail "window \"$1\" stayed open"
}
# The dialog's base units from its size in pixels and in dialog units, as the view
# lays it out: x = units * baseX / 4, y = units * baseY / 8. A dialog that is wider or
# taller than its template (a list dialog widens until its list shows every column)
# keeps its layout in proportion, so its size gives the units of its own places.
units() {  # WINDOW WIDTH HEIGHT (dialog units)
  eval "$(xdotool getwindowgeometry --shell "$1")"
  base_x=$(((WIDTH * 4 + $2 / 2) / $2))
  base_y=$(((HEIGHT * 8 + $3 / 2) / $3))
}
# A click in the middle of a control's place: left, top, width, height in dialog units.
click() {  # WINDOW LEFT TOP WIDTH HEIGHT
  local x=$((($2 * 2 + $4) * base_x / 8)) y=$((($3 * 2 + $5) * base_y / 16))
  xdotool mousemove --window "$1" "$x" "$y" click 1
}
focus() {
  xdotool windowfocus --sync "$1"
}
# Keys and text go to the window that has the keyboard, and the program takes them in
# the order they come.
keys() {
  xdotool key --delay 60 "$@"
}
typed() {
  xdotool type --delay 60 "$1"
}
shot() {  # WINDOW NAME
  timeout 20 "$grab" "$1" "$shots/$2.png" || fail "no screenshot $2"
}
# The message box that is open, a window titled as the program (its X name is empty,
# its title is the one _NET_WM_NAME gives), answered with a key (Return: its default
# button; Escape: No of a Yes / No box).
message_box() {
  local id
  for id in $(xdotool search --onlyvisible --classname '^modelconfig$' 2>/dev/null); do
    [ "$(xdotool getwindowname "$id")" = modelconfig ] && echo "$id"
  done
}
answer_box() {  # [KEY]
  local box= id
  for _ in $(seq 300); do
    for id in $(xdotool search --onlyvisible --classname '^modelconfig$' 2>/dev/null); do
      [ "$(xdotool getwindowname "$id")" = modelconfig ] && box=$id
    done
    [ -z "$box" ] || break
    sleep 0.1
  done
  [ -n "$box" ] || fail "no message box appeared"
  focus "$box"
  keys "${1:-Return}"
  for _ in $(seq 300); do
    xdotool getwindowname "$box" >/dev/null 2>&1 || return 0  # gone
    sleep 0.1
  done
  fail "the message box stayed open after ${1:-Return}"
}
# No message box shows now. One that the last input opens later stops the steps after
# it, and the failure lists it among the open windows.
no_box() {  # WHAT
  [ -z "$(message_box)" ] || fail "a message box appeared: $1"
}
# The program has ended, with status 0.
ended() {  # PID WHAT
  for _ in $(seq 600); do
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$1" 2>/dev/null && { kill "$1"; fail "$2 did not end the run"; }
  wait "$1" || fail "the run ended by $2 had status $?"
}
