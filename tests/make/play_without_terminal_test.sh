#!/usr/bin/env bash
# make play from a script or a pipe: it says that LOCAL play needs a terminal and fails at
# once, instead of building and starting a door that waits for keys that cannot come.
#   play_without_terminal_test.sh SOURCE_DIR
set -euo pipefail
source=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if out=$(make -C "$source" --no-print-directory play BUILD="$scratch/build" < /dev/null 2>&1); then
  echo "FAIL: make play went on without a terminal: $out" >&2
  exit 1
fi
grep -q "LOCAL play needs a terminal" <<< "$out" || { echo "FAIL: $out" >&2; exit 1; }
[ ! -e "$scratch/build" ] || { echo "FAIL: make play built without a terminal" >&2; exit 1; }
