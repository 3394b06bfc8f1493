#!/usr/bin/env bash
# make package as a sysop uses it: the Debian package installs with dpkg -i (into a scratch root
# of its own, so the test never touches the machine's packages), its programs run from there,
# its dependencies are ones this machine can satisfy, and dpkg -r removes every file again.
# Exits 77 (skipped) where cpack's Debian generator or dpkg is missing.
#   debian_package_test.sh BUILD_DIR "PROGRAM..."
set -euo pipefail
build=$1 programs=$2
for tool in cpack dpkg dpkg-deb; do
  command -v $tool > /dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" > "$work/cpack.log" ||
  { cat "$work/cpack.log"; fail "cpack"; }
package=$(ls "$work"/out/brimwold_*.deb)
[ "$(dpkg-deb -f "$package" Package)" = brimwold ] || fail "package name"
depends=$(dpkg-deb -f "$package" Depends)
case "$depends" in *libc6*libstdc++6*) ;; *) fail "dependencies: '$depends'" ;; esac
if command -v apt-get > /dev/null; then
  apt-get -s -q install "$package" > "$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "the dependencies cannot be met here: $depends"; }
fi

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
touch "$admin/status" "$admin/available"
# The scratch root holds no other package, so the dependencies checked above are forced.
dpkg_here() {
  dpkg --root="$root" --admindir="$admin" --log=/dev/null --force-not-root --force-depends "$@"
}
dpkg_here -i "$package" > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -i"; }
[ "$(dpkg-query --admindir="$admin" -W -f='${Status}' brimwold)" = "install ok installed" ] ||
  fail "not installed"
for program in $programs; do
  "$root/usr/bin/$program" --version | grep -q "^$program (Brimwold) " ||
    fail "$program --version from the package"
  [ -f "$root/usr/share/man/man1/$program.1" ] || fail "no manual page for $program"
done
[ -f "$root/usr/share/brimwold/demo/VORN.CNF" ] || fail "no demo board"
grep -qx 'ExecStart=/usr/bin/vorndoor VORN.CNF door32.sys' "$root/usr/share/brimwold/systemd/brimwold@.service" ||
  fail "the systemd service does not run the packaged door"
grep -qx 'ExecStart=-/usr/bin/vornutil merge' "$root/usr/share/brimwold/systemd/brimwold-upkeep.service" ||
  fail "the upkeep service does not run the packaged vornutil"
[ -f "$root/usr/share/brimwold/systemd/brimwold-upkeep.timer" ] || fail "no upkeep timer"
[ -f "$root/usr/share/brimwold/questions/starter.txt" ] || fail "no question pack"

dpkg_here -r brimwold > "$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "dpkg -r"; }
left=$(cd "$root" && find . -path ./var -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after removal: $left"
[ -z "$(find "$root/usr" 2>/dev/null)" ] || fail "folders left after removal"
