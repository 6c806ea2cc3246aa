#!/usr/bin/env bash
# scripts/loopback-only: the command it runs sees only loopback (no other interface up, no default
# route), keeps the caller's user and group ids and its exit status; its --check refuses a network
# namespace with a route out.
#   loopback_only_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
wrapper="$root/scripts/loopback-only"
failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}
if ! command -v unshare >/dev/null || ! command -v ip >/dev/null; then
    echo "SKIP: unshare or ip is not installed"
    exit 77
fi
if ! unshare -n true 2>/dev/null && ! unshare -rn true 2>/dev/null; then
    echo "SKIP: this machine allows no network namespace here"
    exit 77
fi

inside="$("$wrapper" sh -c 'ip -o link show up | cut -d: -f2; ip route show default; ip -6 route show default
    echo "ids $(id -u) $(id -g)"')" || fail "the wrapper failed: $inside"
[ "$(printf '%s\n' "$inside" | grep -v '^ids ' | tr -d ' ')" = lo ] ||
    fail "more than lo up, or a default route, inside: $inside"
printf '%s\n' "$inside" | grep -qx "ids $(id -u) $(id -g)" || fail "ids changed: $inside"
"$wrapper" "$wrapper" --check || fail "--check refuses the wrapper's own namespace"
"$wrapper" sh -c 'exit 7'
[ $? -eq 7 ] || fail "the command's exit status is not passed on"

# A namespace with a default route (through a dummy interface) must be refused by --check.
if [ "$(id -u)" -eq 0 ] && unshare -n sh -c 'ip link add d0 type dummy' 2>/dev/null; then
    message="$(unshare -n sh -c 'ip link set lo up; ip link add d0 type dummy; ip link set d0 up
        ip addr add 192.0.2.2/24 dev d0; ip route add default via 192.0.2.1
        exec "$1" --check' sh "$wrapper" 2>&1)" && fail "--check accepted a namespace with a default route"
    case "$message" in
    *"interface d0 is up"*"IPv4 default route"*) ;;
    *) fail "--check does not say why: $message" ;;
    esac
fi

[ "$failed" -eq 0 ] && echo "loopback-only: all checks passed"
exit "$failed"
