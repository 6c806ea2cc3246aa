#!/usr/bin/env bash
# scripts/build-windows-kit's offline logic and scripts/windows-kit's choice of kit, with a fake builder
# where a real build would take minutes: the recipe key follows the recipe and the Qt archive, a missing
# source package stops the build before it starts with the command that fetches it, a folder of
# archives is completed once into the cache and reused, a whole kit is used as it is, a kit lacking
# components or a folder that is neither is refused by name, and a failed build leaves no cache entry.
#   windows_kit_test.sh SOURCE_ROOT
set -uo pipefail
root="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}

# --- the recipe key (the real script, copied so that it can be changed) ---
mkdir -p "$work/tree/scripts" "$work/archives"
cp "$root/scripts/build-windows-kit" "$work/tree/scripts/"
builder="$work/tree/scripts/build-windows-kit"
echo "one Qt" >"$work/archives/qt6.4.2-mingw64.tar.xz"
key_plain="$("$builder" --key)"
[ "$key_plain" = "$("$builder" --key)" ] || fail "the key differs between two runs of the same recipe"
[[ "$key_plain" =~ ^[0-9a-f]{16}$ ]] || fail "the key is not 16 hex digits: $key_plain"
key_archive="$("$builder" --key --qt-archive "$work/archives/qt6.4.2-mingw64.tar.xz")"
[ "$key_archive" != "$key_plain" ] || fail "Qt from an archive has the key of Qt built from source"
echo "another Qt" >"$work/archives/qt6.4.2-mingw64.tar.xz"
[ "$("$builder" --key --qt-archive "$work/archives/qt6.4.2-mingw64.tar.xz")" != "$key_archive" ] ||
    fail "another Qt archive keeps the key"
sed -i 's/"libzip libzip 1.7.3-1"/"libzip libzip 1.7.3-2"/' "$builder"
[ "$("$builder" --key)" != "$key_plain" ] || fail "a new package version keeps the key"

# --- a missing source package stops the build before anything is made ---
mkdir -p "$work/sources"
output="$("$builder" --sources "$work/sources" "$work/kit" 2>&1)"
status=$?
[ "$status" -ne 0 ] || fail "a build without its sources passed"
printf '%s\n' "$output" | grep -q 'the source packages .*curl=.* are not in' ||
    fail "the message does not name the missing packages: $output"
printf '%s\n' "$output" | grep -q -- '--download-only' || fail "the message does not say how to fetch: $output"
[ ! -e "$work/kit" ] || fail "the failed build made its folder"
# A .dsc whose listed files are absent counts as missing too (a download cut short).
printf 'Format: 3.0 (quilt)\nFiles:\n 0123 10 curl_7.88.1.orig.tar.gz\n' >"$work/sources/curl_7.88.1-10+deb12u15.dsc"
output="$("$builder" --sources "$work/sources" "$work/kit" 2>&1)"
printf '%s\n' "$output" | grep -q 'curl=' || fail "a .dsc without its tarball counts as present: $output"

# --- scripts/windows-kit with a fake builder ---
# It records every call, makes a kit whose manifest names every component (or fails when told to), and
# derives its key from its arguments.
cat >"$work/fake-builder" <<FAKE
#!/usr/bin/env bash
echo "\$*" >>"$work/builder-calls"
case "\$1" in
    --key) echo "key-\$(echo "\$*" | sha256sum | cut -c1-8)"; exit 0 ;;
    --check|--download-only) exit 0 ;;
esac
[ ! -f "$work/builder-fails" ] || exit 3
dir="\${@: -1}"
mkdir -p "\$dir/share/tarvenix-windows-kit"
for c in qt liblzma libzstd libbz2 libdeflate libzip sqlite3 libpsl openssl libcurl; do
    echo "\$c 1" >>"\$dir/share/tarvenix-windows-kit/manifest"
done
FAKE
chmod +x "$work/fake-builder"
run_kit() {
    env TARVENIX_WINDOWS_KIT_BUILDER="$work/fake-builder" TARVENIX_WINDOWS_KIT_CACHE="$work/cache" \
        "$root/scripts/windows-kit" "$@"
}

# A folder of archives is completed into the cache once, with Qt from its archive; later runs reuse it.
rm -f "$work/builder-calls"
prefix="$(TARVENIX_WINDOWS_KIT="$work/archives" run_kit 2>/dev/null)" || fail "the folder of archives was refused"
case "$prefix" in
    "$work/cache/key-"*) ;;
    *) fail "the completed kit is not in the cache: $prefix" ;;
esac
[ -f "$prefix/share/tarvenix-windows-kit/manifest" ] || fail "the cache entry holds no kit"
grep -q -- "--qt-archive $work/archives/qt6.4.2-mingw64.tar.xz $work/cache/" "$work/builder-calls" ||
    fail "the build did not take Qt from the archive: $(cat "$work/builder-calls")"
grep -q -- "--check $prefix" "$work/builder-calls" || fail "the kit was not checked where it lies"
[ -z "$(find "$work/cache" -maxdepth 1 -name '*.partial.*')" ] || fail "a partial folder was left behind"
rm -f "$work/builder-calls"
again="$(TARVENIX_WINDOWS_KIT="$work/archives" run_kit 2>/dev/null)"
[ "$again" = "$prefix" ] || fail "the second run chose $again, not the cached $prefix"
[ "$(grep -c -v -- '^--key' "$work/builder-calls")" -eq 0 ] ||
    fail "the second run built again: $(cat "$work/builder-calls")"
# Nothing to download on a cache hit.
rm -f "$work/builder-calls"
TARVENIX_WINDOWS_KIT="$work/archives" run_kit --download >/dev/null 2>&1 || fail "--download on a cache hit failed"
grep -q -- '--download-only' "$work/builder-calls" && fail "a cache hit downloaded sources"

# Without TARVENIX_WINDOWS_KIT everything is built, under a key of its own.
unset TARVENIX_WINDOWS_KIT
from_source="$(run_kit 2>/dev/null)" || fail "the build from source failed"
[ "$from_source" != "$prefix" ] || fail "the kit built from source shares the archive's cache entry"
rm -f "$work/builder-calls"
run_kit --download >/dev/null 2>&1
rm -rf "$from_source"
run_kit --download >/dev/null 2>&1
grep -q -- "--download-only --sources $work/cache/sources" "$work/builder-calls" ||
    fail "a cache miss did not download into the cache's sources: $(cat "$work/builder-calls")"

# A whole kit is used as it is; a kit lacking components and a folder that is neither are refused.
rm -f "$work/builder-calls"
[ "$(TARVENIX_WINDOWS_KIT="$prefix" run_kit 2>/dev/null)" = "$prefix" ] || fail "a whole kit was not used as it is"
grep -q -v -- '^--key' "$work/builder-calls" 2>/dev/null && fail "a whole kit was built again"
mkdir -p "$work/partial-kit/share/tarvenix-windows-kit"
printf 'qt 1\nlibzip 1\n' >"$work/partial-kit/share/tarvenix-windows-kit/manifest"
output="$(TARVENIX_WINDOWS_KIT="$work/partial-kit" run_kit 2>&1)" && fail "a kit lacking components was taken"
printf '%s\n' "$output" | grep -q 'lacks liblzma libzstd libbz2 libdeflate sqlite3 libpsl openssl libcurl' ||
    fail "the refusal does not name what is missing: $output"
mkdir -p "$work/empty"
output="$(TARVENIX_WINDOWS_KIT="$work/empty" run_kit 2>&1)" && fail "an empty folder was taken for a kit"
printf '%s\n' "$output" | grep -q 'neither a kit' || fail "the refusal of an empty folder is unclear: $output"

# A failed build leaves no cache entry and no partial folder: the next run builds again.
rm -rf "$work/cache"
touch "$work/builder-fails"
TARVENIX_WINDOWS_KIT="$work/archives" run_kit >/dev/null 2>&1 && fail "a failed build passed"
[ -z "$(ls -A "$work/cache" 2>/dev/null)" ] || fail "a failed build left $(ls "$work/cache")"

[ "$failed" -eq 0 ] && echo "windows kit scripts: all checks passed"
exit "$failed"
