#!/usr/bin/env bash
# The real tarvenix_qt where it cannot start, under a temporary HOME: without any display it says why on
# standard error and exits 1 (rather than Qt's abort); with a file where its data folder ~/Tarvenix
# belongs it shows one themed box naming the folder and the reason, no main window, and exits 1 once the
# box closes.
#   startup_failures.sh TARVENIX_QT
set -uo pipefail
app="$1"
for tool in Xvfb xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (scripts/install-deps linux)"
        exit 77
    fi
done
# The real window's internet check connects to public resolvers: it starts only where nothing else can
# be reached (scripts/test runs CTest so).
"$(dirname "$0")/../../../scripts/loopback-only" --check || exit 1

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT
passed=0
failed=0
check() {
    if eval "$2"; then
        passed=$((passed + 1))
        echo "ok: $1"
    else
        failed=$((failed + 1))
        echo "FAILED: $1"
    fi
}
wait_for() {
    local tenths="$1"
    shift
    for ((i = 0; i < tenths; i++)); do
        if eval "$*"; then return 0; fi
        sleep 0.1
    done
    return 1
}
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"

# No display at all.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$app" >"$work/no-display.out" 2>"$work/no-display.err"
status=$?
check "without a display the exit status is 1 (was $status)" '[ "$status" -eq 1 ]'
check "without a display standard error says why" 'grep -q "no display is available" "$work/no-display.err"'
check "without a display Qt's plugin message is not the one shown" \
    '! grep -q "no Qt platform plugin could be initialized" "$work/no-display.err"'

# A file where the data folder belongs.
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 100 '[ -s "$work/display" ]' || { echo "FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
echo "not a folder" >"$HOME/Tarvenix"
"$app" >"$work/folder.out" 2>"$work/folder.err" &
app_pid=$!
pids+=("$app_pid")
windows() { xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "Tarvenix' | grep -v '1x1+'; }
wait_for 100 'windows | grep -q .'
sleep 1
windows >"$work/windows"
check "one box is shown ($(wc -l <"$work/windows") windows)" '[ "$(wc -l <"$work/windows")" -eq 1 ]'
check "the box is Tarvenix's own and no main window opened" \
    'grep -q "\"Tarvenix\"" "$work/windows" && ! grep -q "Integrity Operations Center" "$work/windows"'
check "standard error names the folder" 'grep -qF "$HOME/Tarvenix" "$work/folder.err"'
check "standard error gives the reason" 'grep -qi "not a directory\|in the way" "$work/folder.err"'
# The box closes by itself after 8 s; the process then ends.
wait_for 150 '! kill -0 "$app_pid" 2>/dev/null'
wait "$app_pid"
status=$?
check "with an unusable data folder the exit status is 1 (was $status)" '[ "$status" -eq 1 ]'
check "the file in the way is left alone" '[ "$(cat "$HOME/Tarvenix")" = "not a folder" ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
