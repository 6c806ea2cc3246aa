#!/usr/bin/env bash
# Installs the build to a temporary prefix and checks what a desktop needs from it: the program, a clean
# .desktop entry that names it and the icon, and the icon painted at every hicolor size.
#   check_install.sh <build folder> <size>...
set -euo pipefail
build="$1"
shift
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

[ -x "$prefix/bin/tarvenix_qt" ] || fail "bin/tarvenix_qt is not installed"
entry="$prefix/share/applications/tarvenix.desktop"
[ -f "$entry" ] || fail "share/applications/tarvenix.desktop is not installed"
if command -v desktop-file-validate >/dev/null; then
    # Clean means not even a hint.
    report="$(desktop-file-validate "$entry" 2>&1)" || fail "desktop-file-validate: $report"
    [ -z "$report" ] || fail "desktop-file-validate: $report"
else
    echo "desktop-file-validate not installed (scripts/install-deps); the entry is checked by key only" >&2
fi
grep -qx 'Exec=tarvenix_qt' "$entry" || fail "the entry does not start tarvenix_qt"
grep -qx 'Icon=tarvenix' "$entry" || fail "the entry does not name the tarvenix icon"

for size in "$@"; do
    png="$prefix/share/icons/hicolor/${size}x${size}/apps/tarvenix.png"
    [ -f "$png" ] || fail "no ${size}x${size} icon"
    # The PNG signature, then IHDR's width and height (big-endian) at bytes 16 to 23.
    header="$(od -An -tx1 -N24 "$png" | tr -d ' \n')"
    [ "${header:0:16}" = "89504e470d0a1a0a" ] || fail "${size}x${size}/apps/tarvenix.png is not a PNG"
    printf -v want '%08x%08x' "$size" "$size"
    [ "${header:32:16}" = "$want" ] || fail "${size}x${size}/apps/tarvenix.png is not ${size} by ${size} pixels"
done
echo "installed: program, desktop entry, icon at $# sizes"
