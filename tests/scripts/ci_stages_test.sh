#!/usr/bin/env bash
# .ci/run in a copy of the tree whose scripts are fakes: a failing stage does not stop the later ones,
# each stage runs inside scripts/loopback-only, the run ends with status 1 naming every failed stage, and
# a run where all pass ends with status 0.
#   ci_stages_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
# The run under test decides the kit itself: a kit named by whoever runs this test (CI's own run sets one)
# must not reach it.
unset TARVENIX_WINDOWS_KIT
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}

tree="$work/tree"
mkdir -p "$tree/.ci" "$tree/scripts" "$tree/fuzz"
cp "$root/.ci/run" "$tree/.ci/run"
# Each fake records its name (and whether it ran inside the loopback wrapper) and exits with the status
# named in $work/status-<name>, 0 when there is none.
fake() {
    cat >"$tree/$1" <<FAKE
#!/usr/bin/env bash
echo "$1 \${INSIDE_LOOPBACK:-outside}" >>"$work/calls"
echo "$1 \${TARVENIX_WINDOWS_KIT:-none}" >>"$work/kits"
status_file="$work/status-\$(basename "$1")"
[ -f "\$status_file" ] && exit "\$(cat "\$status_file")"
exit 0
FAKE
    chmod +x "$tree/$1"
}
fake scripts/install-deps
fake fuzz/install-deps
fake scripts/test
fake scripts/test-windows
fake scripts/windows-kit
fake fuzz/smoke
cat >"$tree/scripts/loopback-only" <<'FAKE'
#!/usr/bin/env bash
INSIDE_LOOPBACK=inside exec "$@"
FAKE
chmod +x "$tree/scripts/loopback-only"

# The Linux tests and the fuzz smoke fail; the Windows tests still run.
echo 1 >"$work/status-test"
echo 3 >"$work/status-smoke"
output="$(bash "$tree/.ci/run" 2>&1)"
status=$?
[ "$status" -eq 1 ] || fail "with two failed stages the status is $status, not 1"
expected="scripts/install-deps outside
fuzz/install-deps outside
scripts/windows-kit outside
scripts/test inside
scripts/windows-kit inside
scripts/test-windows inside
fuzz/smoke inside"
[ "$(cat "$work/calls")" = "$expected" ] || fail "stages run: $(cat "$work/calls")"
printf '%s\n' "$output" | grep -q 'stage(s) failed: "linux tests" "fuzz smoke"$' ||
    fail "the end does not name both failed stages: $output"

# Every stage passes.
rm -f "$work/calls" "$work"/status-*
output="$(bash "$tree/.ci/run" 2>&1)"
status=$?
[ "$status" -eq 0 ] || fail "with every stage passing the status is $status: $output"
[ "$(wc -l <"$work/calls")" -eq 7 ] || fail "not every stage ran: $(cat "$work/calls")"

# Without a shared kit folder beside the clone the kit comes from source; with one, the kit stages and the
# Windows tests take it.
grep -q '^scripts/test-windows none$' "$work/kits" || fail "a kit was named with no shared folder: $(cat "$work/kits")"
mkdir -p "$work/shared/windows-kit"
rm -f "$work/kits"
bash "$tree/.ci/run" >/dev/null 2>&1
for name in scripts/windows-kit scripts/test-windows; do
    grep -q "^$name $work/shared/windows-kit\$" "$work/kits" || fail "$name did not get the shared kit: $(cat "$work/kits")"
done

# A failed install stops before any test stage.
rm -f "$work/calls"
echo 100 >"$work/status-install-deps"
bash "$tree/.ci/run" >/dev/null 2>&1 && fail "a failed install passed"
grep -q 'scripts/test ' "$work/calls" && fail "a test stage ran after a failed install"

[ "$failed" -eq 0 ] && echo ".ci/run: all checks passed"
exit "$failed"
