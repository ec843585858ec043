# What the scripts of the window tests share, sourced by each at its start: the failure,
# and what comes before and around the run on a virtual X server.

# Ends the script with a failure, naming it on standard error (also from within
# $(...)), with the windows open and a screenshot of each.
fail() {
  echo "FAILED: $*" >&2
  if [ -n "${DISPLAY:-}" ] && [ -n "${shots:-}" ]; then  # what the screen showed
    for id in $(xdotool search --onlyvisible --classname . 2>/dev/null); do
      echo "  open: $(xdotool getwindowname "$id")" >&2
      "$grab" "$id" "$shots/failed-$id.png" 2>/dev/null || true
    done
  fi
  exit 1
}

# Skips (77) without xvfb-run or xdotool; takes the four arguments (modelconfig, grab,
# samples, shots); makes the work folder, removed at exit, with two copies of the
# sample folder: config, which the run may change, and shipped, as it was; empties the
# screenshot folder. The run gets no display but xvfb-run's.
outer_setup() {  # SCRIPT ARGS...
  local script=$1 tool
  shift
  for tool in xvfb-run xdotool; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is not installed: skipped"
      exit 77
    fi
  done
  [ $# -eq 4 ] || { echo "usage: $script MODELCONFIG GRAB_WINDOW SAMPLE_ROOT ARTEFACTS" >&2; exit 2; }
  modelconfig=$1 grab=$2 samples=$3 shots=$4
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cp -R "$samples/config" "$work/config"
  cp -R "$samples/config" "$work/shipped"
  rm -rf "$shots"
  mkdir -p "$shots"
  unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# Runs the script's --inside part under xvfb-run, for at most SECONDS; its exit status
# in $status.
run_inside() {  # SECONDS
  status=0
  timeout "$1" xvfb-run -a -s "-screen 0 1024x768x24" \
    "$0" --inside "$modelconfig" "$grab" "$work" "$shots" || status=$?
}
