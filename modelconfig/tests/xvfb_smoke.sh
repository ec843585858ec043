#!/usr/bin/env bash
# Opens modelconfig on a copy of the sample model folder as a real window on a virtual
# X server, saves a screenshot of the model list, closes it with Escape and checks that
# the run ended as a Cancel: nothing in the folder changed.
#
# usage: xvfb_smoke.sh MODELCONFIG GRAB_WINDOW SAMPLE_ROOT PNG
# Exit status 77 (skipped) when xvfb-run is not installed.
set -euo pipefail

if [ "${1:-}" = --inside ]; then
  shift
  modelconfig=$1 grab=$2 root=$3 png=$4
  "$modelconfig" "$root" >"$root/run.txt" 2>&1 &
  pid=$!
  title='^ZRN Model Configuration$'
  if ! window=$(timeout 90 xdotool search --sync --onlyvisible --name "$title" | head -n 1) ||
     [ -z "$window" ]; then
    echo "no window named ZRN Model Configuration appeared"
    kill "$pid" 2>/dev/null || true
    cat "$root/run.txt"
    exit 1
  fi
  # Drawn and active once the program gave it the keyboard.
  for _ in $(seq 300); do
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ] && break
    sleep 0.1
  done
  if [ "$(xdotool getwindowfocus -f 2>/dev/null)" != "$window" ]; then
    echo "the model list never got the keyboard"
    kill "$pid" 2>/dev/null || true
    exit 1
  fi
  timeout 20 "$grab" "$window" "$png"
  timeout 20 xdotool windowfocus --sync "$window" key Escape
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "Escape did not close the model list"
    kill "$pid"
    exit 1
  fi
  wait "$pid"  # its exit status ends the script under set -e
  exit 0
fi

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed: skipped"
  exit 77
fi
[ $# -eq 4 ] || { echo "usage: xvfb_smoke.sh MODELCONFIG GRAB_WINDOW SAMPLE_ROOT PNG" >&2; exit 2; }
modelconfig=$1 grab=$2 samples=$3 png=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
cp -R "$samples/config" "$work/config"
cp -R "$samples/config" "$work/shipped"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

status=0
timeout 160 xvfb-run -a -s "-screen 0 1024x768x24" \
  "$0" --inside "$modelconfig" "$grab" "$work" "$png" || status=$?
cat "$work/run.txt" 2>/dev/null || true
[ "$status" -eq 0 ] || { echo "the window run failed ($status)"; exit 1; }

grep -q '^Models before: 4$' "$work/run.txt"
grep -q '^Models after: 4$' "$work/run.txt"
diff -r "$work/shipped" "$work/config"
[ -s "$png" ] || { echo "no screenshot in $png"; exit 1; }
echo "screenshot: $png"
