#!/usr/bin/env bash
# scripts/modelconfig takes a relative ROOT from the folder it is started in and refuses
# a ROOT it cannot use before it installs or builds anything (the refusal comes at once,
# and names the folder as the caller's).
#
# usage: script_root_test.sh SCRIPT
set -euo pipefail
script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/start/plain" "$work/start/models/config"
touch "$work/start/file"

fail() {
  echo "FAILED: $*"
  exit 1
}

# ROOT, the message expected on stderr (after "scripts/modelconfig: ")
check() {
  local status=0 err
  err=$(cd "$work/start" && timeout 10 env PATH=/nonexistent /bin/bash "$script" "$1" 2>&1 >/dev/null) ||
    status=$?
  [ "$status" -eq 1 ] || fail "$1: exit status $status, not 1 ($err)"
  [ "$err" = "scripts/modelconfig: $2" ] || fail "$1: said \"$err\", not \"scripts/modelconfig: $2\""
}

check mymodels "$work/start/mymodels: no such folder"
check file "$work/start/file: not a folder"
check plain "$work/start/plain: holds no folder config, where the model files lie"
check "$work/start/plain" "$work/start/plain: holds no folder config, where the model files lie"
check "" "no root folder given"
echo "refused before building, each named from the caller's folder"
