#!/usr/bin/env bash
# scripts/install-deps as a normal user with packages missing: through sudo, apt gets the non-interactive
# front end (sudo resets the environment); without sudo the script says in one line what to do and
# exits 1, before any apt call.
#   install_deps_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}

# A PATH of fakes: a normal user, a dpkg that knows no package, an apt that records what it was given.
fakes="$work/bin"
mkdir -p "$fakes"
for tool in bash env sort cat dirname; do
    ln -s "$(command -v "$tool")" "$fakes/$tool"
done
printf '#!/bin/sh\necho 1000\n' >"$fakes/id"
printf '#!/bin/sh\nexit 1\n' >"$fakes/dpkg-query"
printf '#!/bin/sh\necho "apt-get $* DEBIAN_FRONTEND=${DEBIAN_FRONTEND:-unset}" >>"%s"\n' "$work/apt.log" \
    >"$fakes/apt-get"
chmod +x "$fakes/id" "$fakes/dpkg-query" "$fakes/apt-get"

# Without sudo.
output="$(PATH="$fakes" DEBIAN_FRONTEND= "$root/scripts/install-deps" linux 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "without sudo the status is $status, not 1"
[ "$(printf '%s\n' "$output" | wc -l)" -eq 1 ] || fail "without sudo it says more than one line: $output"
case "$output" in
*"as root"*"install sudo"*) ;;
*) fail "without sudo it does not say what to do: $output" ;;
esac
case "$output" in
*"command not found"*) fail "without sudo the shell's error shows: $output" ;;
esac
[ ! -e "$work/apt.log" ] || fail "apt-get ran without sudo: $(cat "$work/apt.log")"

# With a sudo that, like the real one, starts the command with a clean environment.
printf '#!/bin/sh\nexec "%s/env" -i PATH="$PATH" "$@"\n' "$fakes" >"$fakes/sudo"
chmod +x "$fakes/sudo"
PATH="$fakes" DEBIAN_FRONTEND= "$root/scripts/install-deps" linux >/dev/null 2>&1 ||
    fail "with sudo the install failed"
grep -q '^apt-get update' "$work/apt.log" || fail "apt-get update did not run through sudo"
grep -q '^apt-get install -y .*DEBIAN_FRONTEND=noninteractive$' "$work/apt.log" ||
    fail "apt-get install did not get the non-interactive front end: $(cat "$work/apt.log" 2>/dev/null)"

[ "$failed" -eq 0 ] && echo "install-deps: all checks passed"
exit "$failed"
