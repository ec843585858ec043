#!/usr/bin/env bash
# A newcomer's first configure of the project, in a fresh build tree with the default
# preset's settings: it warns of nothing ("CMake Warning", a package "Could NOT" be
# found), since a newcomer cannot tell such a line from one to act on.
#
# usage: configure_warns_of_nothing.sh SOURCE_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: configure_warns_of_nothing.sh SOURCE_DIR" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
cmake -S "$1" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc >"$work/out.txt" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/out.txt"
  echo "FAILED: the configure ended with status $status"
  exit 1
fi
if grep -E -n 'CMake Warning|Could NOT|CMake Deprecation Warning' "$work/out.txt"; then
  echo "FAILED: the configure warned (the lines above)"
  exit 1
fi
echo "the configure warned of nothing"
