#!/usr/bin/env bash
# A machine without GoogleTest: configuring still works and says the tests are off, the five
# programs remain to build, and asking for the tests fails with the advice to install it.
#   configure_without_gtest_test.sh SOURCE_DIR "PROGRAM..."
set -euo pipefail
source=$1 programs=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake -S "$source" -B "$work/build" -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON > "$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; fail "configuring without GoogleTest"; }
grep -q "GoogleTest not found: tests are off" "$work/configure.log" ||
  fail "configuring does not say the tests are off"
cmake --build "$work/build" --target help > "$work/targets.txt"
for program in $programs; do
  grep -qx "\.\.\. $program" "$work/targets.txt" || fail "no target for $program"
done
if cmake --build "$work/build" --target all_tests > "$work/tests.log" 2>&1; then
  fail "the tests built without GoogleTest"
fi
grep -q "install it (Debian: libgtest-dev)" "$work/tests.log" || fail "no advice: $(cat "$work/tests.log")"
