#!/usr/bin/env bash
# The real tarvenix_qt on a display of its own with a notification area (trayer), under a temporary HOME:
# its icon is embedded in the tray; a window manager's close request hides the window and the process
# stays; a second launch exits 0 and brings the first window back; the tray menu's Exit ends the process
# with status 0 within 15 s and no thread destroyed while running; a SIGKILLed instance's lock does not
# stop the next start, and a termination request ends it with status 0.
#   tray_lifecycle.sh TARVENIX_QT X_CLOSE_REQUEST
set -uo pipefail
app="$1"
close_request="$2"
title="Tarvenix - Integrity Operations Center"
for tool in Xvfb trayer xdotool xwininfo; do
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
# Waits up to $1 tenths of a second for the command in $2 to succeed.
wait_for() {
    local tenths="$1"
    shift
    for ((i = 0; i < tenths; i++)); do
        if eval "$*"; then return 0; fi
        sleep 0.1
    done
    return 1
}

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
pids+=($!)
wait_for 100 '[ -s "$work/display" ]' || { echo "FAILED: Xvfb did not start"; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
export QT_QPA_PLATFORM=xcb
export HOME="$work/home"
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
unset VT_API_KEY

trayer --edge top --align right --widthtype pixel --width 200 --heighttype pixel --height 30 >/dev/null 2>&1 &
pids+=($!)
wait_for 100 'xwininfo -root -tree | grep -q "\"panel\""' || { echo "FAILED: trayer did not start"; exit 1; }

main_window() { xdotool search --name "^${title}\$" 2>/dev/null | head -n1; }
viewable() {
    local window
    window="$(main_window)"
    [ -n "$window" ] && xwininfo -id "$window" | grep -q "IsViewable"
}
# The program's window nested inside trayer's panel: the icon is embedded.
tray_icon() {
    xwininfo -root -tree | awk '/"panel": \("panel" "trayer"\)/ { inside = 1; next }
        inside && /^     0x/ { inside = 0 }
        inside && /"tarvenix_qt"/ { print $1; exit }'
}

"$app" >"$work/first.out" 2>"$work/first.err" &
first=$!
pids+=("$first")
check "the window appears" 'wait_for 300 viewable'
check "the tray icon is embedded in the notification area" 'wait_for 100 "[ -n \"\$(tray_icon)\" ]"'

"$close_request" "$title"
check "a close request hides the window" 'wait_for 100 "! viewable"'
sleep 0.5
check "the process stays after the close request" 'kill -0 "$first"'

timeout 20 "$app" >"$work/second.out" 2>&1
second_status=$?
check "a second launch exits 0 (status $second_status)" '[ "$second_status" -eq 0 ]'
check "the first window is viewable again" 'wait_for 100 viewable'

icon="$(tray_icon)"
xdotool mousemove --window "$icon" 8 8 click 3
sleep 1
xdotool key Up
sleep 0.3
xdotool key Return
exited=1
for ((i = 0; i < 150; i++)); do
    if ! kill -0 "$first" 2>/dev/null; then exited=0; break; fi
    sleep 0.1
done
check "Exit from the tray menu ends the process within 15 s" '[ "$exited" -eq 0 ]'
wait "$first"
first_status=$?
check "the process ends with status 0 (status $first_status)" '[ "$first_status" -eq 0 ]'
check "no thread is destroyed while running" '! grep -q "QThread: Destroyed" "$work/first.err"'

"$app" >"$work/third.out" 2>&1 &
third=$!
pids+=("$third")
wait_for 300 viewable
kill -9 "$third"
wait "$third" 2>/dev/null
check "a SIGKILLed instance leaves its lock behind" '[ -f "$HOME/Tarvenix/tarvenix.lock" ]'
"$app" >"$work/fourth.out" 2>"$work/fourth.err" &
fourth=$!
pids+=("$fourth")
check "the next start takes over the stale lock" 'wait_for 300 viewable'
kill -TERM "$fourth"
wait "$fourth"
fourth_status=$?
check "a termination request ends it with status 0 (status $fourth_status)" '[ "$fourth_status" -eq 0 ]'

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
