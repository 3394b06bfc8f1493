#!/usr/bin/env bash
# make install as a packager runs it: into a staging folder (DESTDIR) under a prefix. Every built
# program lands stripped in bin/ and runs from there, its manual page in share/man/man1 reads
# cleanly with man -l, the demo board is whole under share/brimwold/demo, the boards' wrapper
# scripts under share/brimwold/doors, the systemd units under share/brimwold/systemd, naming
# the programs where they were installed, and the question pack under share/brimwold/questions.
#   installed_files_test.sh BUILD_DIR SOURCE_DIR "PROGRAM..."
set -euo pipefail
build=$1 source=$2 programs=$3
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$stage cmake --install "$build" --prefix /opt/brimwold --strip > "$stage/install.log"
root=$stage/opt/brimwold

for program in $programs; do
  binary=$root/bin/$program
  [ -x "$binary" ] || fail "$program is not installed in bin/"
  if readelf -S "$binary" | grep -q '\.symtab'; then fail "$program is not stripped"; fi
  "$binary" --version | grep -q "^$program (Brimwold) " || fail "$program --version from bin/"
  page=$root/share/man/man1/$program.1
  [ -f "$page" ] || fail "no manual page for $program"
  if command -v man > /dev/null; then
    warnings=$(MANWIDTH=80 man --warnings=w -l "$page" 2>&1 > "$stage/page.txt") || true
    [ -z "$warnings" ] || fail "man -l $program.1: $warnings"
    for section in NAME SYNOPSIS OPTIONS FILES "EXIT STATUS"; do
      grep -q "^$section" "$stage/page.txt" || fail "$program.1 has no $section"
    done
    grep -q "^       $program " "$stage/page.txt" || fail "$program.1 does not name $program"
  fi
done
# Nothing but the listed programs is installed: no test or benchmark comes along.
extra=$(ls "$root/bin" | grep -vxF -f <(tr ' ' '\n' <<< "$programs") || true)
[ -z "$extra" ] || fail "installed besides the programs: $extra"

diff -r "$source/demo/board" "$root/share/brimwold/demo" || fail "the demo board differs"
diff -r "$source/demo/doors" "$root/share/brimwold/doors" || fail "the wrapper scripts differ"
diff -r "$source/demo/questions" "$root/share/brimwold/questions" || fail "the question pack differs"
for script in "$root"/share/brimwold/doors/*.sh; do
  [ -x "$script" ] || fail "$(basename "$script") is not executable"
done
units=$root/share/brimwold/systemd
grep -qx 'Accept=yes' "$units/brimwold.socket" || fail "brimwold.socket does not accept each connection"
grep -qx 'ExecStart=/opt/brimwold/bin/vorndoor VORN.CNF door32.sys' "$units/brimwold@.service" \
  || fail "brimwold@.service does not run the installed door: $(grep ExecStart "$units/brimwold@.service")"
grep -qx 'ExecStart=-/opt/brimwold/bin/vornutil merge' "$units/brimwold-upkeep.service" \
  || fail "brimwold-upkeep.service does not run the installed vornutil: $(grep ExecStart "$units/brimwold-upkeep.service")"
grep -q '^ExecStart=/opt/brimwold/bin/vornutil standings ' "$units/brimwold-upkeep.service" \
  || fail "brimwold-upkeep.service does not write the standings"
grep -qx 'OnCalendar=\*-\*-\* 04:30:00' "$units/brimwold-upkeep.timer" || fail "brimwold-upkeep.timer is not nightly"
