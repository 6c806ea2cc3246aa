#!/usr/bin/env bash
# The Windows installer under Wine, in the test run's own prefix and home (scripts/test-windows): a
# silent install puts the program into Program Files with a Start menu entry and an uninstaller registered
# under Uninstall; every DLL and plugin the installed programs import or load at run time is in the
# installed folder or is a Windows system DLL; the installed tarvenix_qt.exe, started with nothing of the
# build on Wine's DLL path, loads every DLL of its own from the installed folder, shows its window and ends
# with status 0 through its Exit sequence (asked by the end of the session); a silent uninstall removes the
# folder, the Start menu entry and the registration and leaves the user's Tarvenix data folder.
#   windows_installer.sh INSTALLER END_SESSION_REQUEST SYSTEM_DLLS WINE
# The environment carries the run's Wine settings (WINEPREFIX, HOME, TARVENIX_WINE_DLL_OVERRIDES).
set -uo pipefail
installer="$1"
end_session_request="$2"
system_dlls="$3"
wine="$4"
title="Tarvenix - Integrity Operations Center"

# The real window's internet check connects to public resolvers: it starts only where nothing else can
# be reached (scripts/test-windows runs CTest so).
"$(dirname "$0")/../../../scripts/loopback-only" --check || exit 1
[ -f "$installer" ] || { echo "FAILED: no installer at $installer (the installer target)"; exit 1; }
[ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX/drive_c" ] || { echo "FAILED: no Wine prefix"; exit 1; }

# The installed program finds nothing of the build: no DLL folders, no plugin path.
unset WINEPATH QT_PLUGIN_PATH TARVENIX_WINE_DLL_FOLDERS
export WINEDLLOVERRIDES="${TARVENIX_WINE_DLL_OVERRIDES//:/;}"
export WINEDEBUG=-all

drive_c="$WINEPREFIX/drive_c"
folder="$drive_c/Program Files/Tarvenix"
windows_folder='C:\Program Files\Tarvenix'
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Tarvenix.lnk"
data_folder="$drive_c/users/$(id -un)/Tarvenix"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvenix'
work="$(mktemp -d)"
app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill -9 "$app_pid" 2>/dev/null
    rm -f "$data_folder/installer-test-keep.txt"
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
# Runs a Windows program under Wine with its output in a file (Wine's helpers may hold a pipe open).
run_wine() {
    local log="$1"
    shift
    "$wine" "$@" </dev/null >"$log" 2>&1
}
# The texts of a shortcut: its paths, in the system's code page or in UTF-16.
shortcut_texts() { { strings -a "$1"; strings -el "$1"; } 2>/dev/null || true; }
registered() { run_wine "$work/reg.out" reg query "$uninstall_key" /v UninstallString; }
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

if [ -e "$folder" ]; then
    echo "FAILED: $folder is there before the install (left by an earlier run?)"
    exit 1
fi

# --- Install ---------------------------------------------------------------------------------------------
run_wine "$work/install.out" "$installer" /S
status=$?
check "the silent install ends with status 0 (was $status)" '[ "$status" -eq 0 ]'
for file in tarvenix_qt.exe windows_file_repair_tool.exe uninstall.exe tarvenix.ico LICENSES.txt \
    platforms/qwindows.dll styles/qwindowsvistastyle.dll libcurl-4.dll; do
    check "installed: $file" '[ -f "$folder/$file" ]'
done
shortcut_text="$(shortcut_texts "$shortcut")"
check "the Start menu entry is there, for the installed program with its icon" \
    '[ -f "$shortcut" ] && grep -qiF "$windows_folder\\tarvenix_qt.exe" <<<"$shortcut_text" &&
     grep -qiF "$windows_folder\\tarvenix.ico" <<<"$shortcut_text"'
check "the uninstaller is registered under Uninstall in HKLM" \
    'registered && grep -qiF "$windows_folder\\uninstall.exe" "$work/reg.out"'

# --- What the installed programs load --------------------------------------------------------------------
# Every import of every program and DLL in the folder, and of what the programs load by name at run time
# (Qt's platform and style plugins when the window starts; libcurl with the first HTTPS request, which
# this test makes none of), must be in the folder or be a DLL every Windows has.
declare -A installed=()
while IFS= read -r -d '' file; do
    name="${file##*/}"
    installed["${name,,}"]=1
done < <(find "$folder" -maxdepth 1 -type f -iname '*.dll' -print0)
declare -A system=()
while read -r name; do
    [ -n "$name" ] && [ "${name:0:1}" != "#" ] && system["$name"]=1
done <"$system_dlls"
missing=""
while IFS= read -r -d '' file; do
    while read -r import; do
        key="${import,,}"
        if [ -n "${installed[$key]:-}" ] || [[ "$key" == api-ms-* || "$key" == ext-ms-* ]]; then
            continue
        fi
        if [ -n "${system[$key]:-}" ]; then
            # A system DLL Wine has not would not load here either: the list names only real ones.
            [ -f "$drive_c/windows/system32/$key" ] || missing+=" $import(system, not in Wine's system32, from ${file#"$folder/"})"
            continue
        fi
        missing+=" $import(from ${file#"$folder/"})"
    done < <(x86_64-w64-mingw32-objdump -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr -d '\r')
done < <(find "$folder" -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0)
check "every DLL the programs, plugins and DLLs import is installed or a Windows system DLL (missing:${missing:- none})" \
    '[ -z "$missing" ]'

# --- The installed program -------------------------------------------------------------------------------
# Started from an unrelated folder, with Wine's loader trace: every DLL not Wine's own must come from the
# installed folder.
mkdir -p "$work/elsewhere"
(cd "$work/elsewhere" && QT_QPA_PLATFORM=windows WINEDEBUG=-all,+loaddll \
    exec "$wine" "$windows_folder\\tarvenix_qt.exe" </dev/null >"$work/app.out" 2>"$work/app.err") &
app_pid=$!
run_wine "$work/end_session.out" "$end_session_request" "$title" "$windows_folder\\tarvenix_qt.exe" 90
request_status=$?
cat "$work/end_session.out"
check "the installed program shows its window, which answers the end of the session (status $request_status)" \
    '[ "$request_status" -eq 0 ]'
app_status=""
if wait_for 300 '! kill -0 "$app_pid" 2>/dev/null'; then
    wait "$app_pid"
    app_status=$?
fi
app_pid=""
check "the installed program ends with status 0 within 30 s of the request (status: ${app_status:-still running})" \
    '[ "$app_status" = 0 ]'
loads="$(grep -o 'Loaded L"[^"]*" at [0-9A-Fa-f]*: native' "$work/app.err" | sed 's/^Loaded L"\(.*\)" at .*/\1/' | sed 's/\\\\/\\/g')"
foreign="$(printf '%s\n' "$loads" | grep -v -i -F "$windows_folder\\" | grep -v '^$' || true)"
check "the program loaded DLLs of its own: $(printf '%s\n' "$loads" | grep -c .)" '[ -n "$loads" ]'
check "every DLL not Wine's own came from the installed folder (others: ${foreign:-none})" '[ -z "$foreign" ]'
check "the platform plugin came from the installed folder" \
    'printf "%s\n" "$loads" | grep -qiF "$windows_folder\\platforms\\qwindows.dll"'
if grep -qi "platform plugin" "$work/app.err"; then
    grep -i "platform plugin" "$work/app.err"
    failed=$((failed + 1))
fi
check "the program made the user's data folder" '[ -d "$data_folder" ]'
[ -d "$data_folder" ] && echo "the operator's own file" >"$data_folder/installer-test-keep.txt"

# --- Uninstall -------------------------------------------------------------------------------------------
# The uninstaller copies itself to the temporary folder and returns at once: the removal is waited for.
run_wine "$work/uninstall.out" "$folder/uninstall.exe" /S
status=$?
check "the silent uninstall starts with status 0 (was $status)" '[ "$status" -eq 0 ]'
wait_for 600 '[ ! -e "$folder" ] && ! registered' || true
check "the installed folder is gone" '[ ! -e "$folder" ]'
check "the Start menu entry is gone" '[ ! -e "$shortcut" ]'
check "the registration under Uninstall is gone" '! registered'
check "the user's data folder and its file stay" '[ -f "$data_folder/installer-test-keep.txt" ]'

echo "$passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then
    for log in install.out app.out app.err uninstall.out; do
        echo "--- $log"
        grep -v ':trace:loaddll:' "$work/$log" 2>/dev/null | tail -n 40
    done
    exit 1
fi
