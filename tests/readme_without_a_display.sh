#!/usr/bin/env bash
# Runs the top README's lines for a machine without a display as they stand: a virtual
# display, scripts/modelconfig on a copy of the sample model folder, a screenshot, Return
# and the message boxes answered, the saved models. The test's own parts are the display
# number (a free one instead of the README's 7), a repository in which scripts/modelconfig
# finds its packages and its build made (the real script, with modelconfig as built
# here), and the checks: what the run printed while the window was open, the screenshot,
# the files saved.
#
# usage: readme_without_a_display.sh README MODELCONFIG SOURCE_DIR
# Exit status 77 (skipped) when Xvfb, xdotool or ImageMagick is not installed.
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

for tool in Xvfb xdotool import identify; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done
[ $# -eq 3 ] || { echo "usage: readme_without_a_display.sh README MODELCONFIG SOURCE_DIR" >&2; exit 2; }
readme=$1 modelconfig=$2 source=$3

work=$(mktemp -d)
cleanup() {
  if [ -s "$work/group" ]; then  # whatever the lines left running
    kill -- "-$(cat "$work/group")" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The README's lines: the fenced block after its marker.
lines=$(awk '/<!-- without-a-display/ { marked = 1; next }
             marked && /^```sh$/ { inside = 1; next }
             inside && /^```$/ { exit }
             inside { print }' "$readme")
[ -n "$lines" ] || fail "no block of lines after <!-- without-a-display --> in $readme"
grep -q ':7\b' <<<"$lines" || fail "the README's lines name no display :7"

# A display number that no X server here uses.
display=
for _ in $(seq 100); do
  n=$((1000 + RANDOM % 30000))
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then
    display=$n
    break
  fi
done
[ -n "$display" ] || fail "no free display number found"

# The repository as scripts/modelconfig sees it once its packages are installed and its
# build made: its own script, the sample model folder, modelconfig as built here.
repo=$work/repo
mkdir -p "$repo/scripts" "$repo/samples/models" "$repo/build/default/modelconfig" "$work/bin"
cp "$source/scripts/modelconfig" "$repo/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$repo/scripts/setup-deps"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/cmake"
chmod +x "$repo/scripts/setup-deps" "$work/bin/cmake"
cp -R "$source/samples/models/config" "$repo/samples/models/"
ln -s "$modelconfig" "$repo/build/default/modelconfig/modelconfig"
saved=$repo/build/default/samples/models/config

# The lines, with checks after the screenshot: the window is still open, and what
# modelconfig found came through its pipe meanwhile.
{
  echo 'echo $$ >"$GROUP_FILE"'
  echo 'set -e'
  while IFS= read -r line; do
    printf '%s\n' "${line//:7/:$display}"
    case $line in
      import\ *)
        again=${line%%#*}  # the line again, without its comment
        sed "s|IMPORT_AGAIN|${again//:7/:$display}|" <<'EOF'
[ "$(identify -format '%w %h' shot.png)" = "1024 768" ] || { echo "FAILED: the screenshot is not of the display" >&2; exit 1; }
for _ in $(seq 300); do [ "$(identify -format '%k' shot.png)" -gt 16 ] && break; sleep 0.1; IMPORT_AGAIN; done
[ "$(identify -format '%k' shot.png)" -gt 16 ] || { echo "FAILED: the screenshot never showed the window drawn" >&2; exit 1; }
for _ in $(seq 600); do grep -qx 'Models before: 4' run.txt && break; sleep 0.1; done
grep -qx 'Models before: 4' run.txt || { echo "FAILED: \"Models before: 4\" never came through the pipe while the window was open" >&2; exit 1; }
! grep -q 'Models after' run.txt || { echo "FAILED: the run ended before its window was answered" >&2; exit 1; }
touch "$BEFORE_RETURN"
EOF
        ;;
    esac
  done <<<"$lines"
} >"$work/lines.sh"

runtime=$work/runtime
mkdir -m 700 "$runtime"
status=0
(
  cd "$repo"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u XAUTHORITY \
    PATH="$work/bin:$PATH" XDG_RUNTIME_DIR="$runtime" GROUP_FILE="$work/group" BEFORE_RETURN="$work/before-return" \
    timeout 300 setsid bash -x "$work/lines.sh" >"$work/out.txt" 2>"$work/trace.txt"
) || status=$?
if [ "$status" -ne 0 ]; then
  echo "--- the lines as run" >&2
  cat "$work/lines.sh" >&2
  echo "--- their trace, the last lines" >&2
  tail -n 30 "$work/trace.txt" >&2
  [ "$status" -ne 124 ] || fail "the README's lines did not end within 300 s: the last traced step never came"
  fail "the README's lines failed ($status)"
fi

cat "$repo/run.txt"
grep -qx 'Copied the sample model folder samples/models to build/default/samples/models.' "$repo/run.txt" ||
  fail "scripts/modelconfig did not work on a copy of the samples"
grep -qx 'Models after: 4' "$repo/run.txt" || fail "no \"Models after: 4\" once the window closed"
grep -qx 'No errors.' "$repo/run.txt" || fail "the run had errors"
# Return saved every model: the files as the database writes them, the samples' bytes.
diff -r "$source/samples/models/config" "$saved" || fail "the saved models differ from the samples"
unsaved=$(find "$saved" -type f ! -newer "$work/before-return")
[ -z "$unsaved" ] || fail "not written again by Return: $unsaved"
grep -q 'models.dat' "$work/out.txt" || fail "ls showed no saved models"
[ -s "$repo/shot.png" ] || fail "no screenshot"
echo "the README's lines ran on display :$display"
