#!/bin/sh
# What a Windows user downloads, under Wine in a fresh prefix of its own
# (null graphics driver), never ~/.wine:
# - the zip holds offtide.exe (the one built), README.txt and LICENSE.txt,
#   and nothing else;
# - the installer runs as its user, without an elevation prompt, and, run
#   silently (/S), puts those and its uninstaller into
#   %LOCALAPPDATA%\Programs\Offtide, a Start-menu entry beside the user's
#   other programs, and the entry of Settings' "Apps" under HKCU, with
#   every value that entry needs; nothing under HKLM or outside the user's
#   folder;
# - the installed offtide.exe starts and counts: `offtide.exe status` says
#   the time left, and less of it a moment later (`shut 1 30`: it is ended
#   long before it could ask anything);
# - the uninstaller, run silently as Settings runs it, removes every file,
#   folder and registry key the install made. NSIS's uninstaller runs from
#   a copy of itself in the user's temporary folder (so it can delete its
#   original), which it cannot delete while it runs: that copy alone stays,
#   in %TEMP%, as after any NSIS uninstaller.
#   package_test.sh INSTALLER ZIP PROGRAM WORKDIR
set -eu
if [ $# -ne 4 ]; then
    echo "usage: $0 INSTALLER ZIP PROGRAM WORKDIR" >&2
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
. "$here/../../tools/wine/prefix.sh"
installer=$(offtide_wine_abs "$1")
zip=$(offtide_wine_abs "$2")
program=$(offtide_wine_abs "$3")
work=$(offtide_wine_abs "$4")
prefix=$work/prefix
offtide_wine_need
command -v unzip >/dev/null || { echo "FAIL: unzip is not installed" >&2; exit 1; }

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The zip: exactly the three files, the program the one built.
listed=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
[ "$listed" = "LICENSE.txt README.txt offtide.exe " ] || fail "the zip holds '$listed'"
unzip -p "$zip" offtide.exe | cmp -s - "$program" || fail "the zip's offtide.exe is not the one built"
unzip -p "$zip" LICENSE.txt | grep -q '^MIT License' || fail "the zip's LICENSE.txt is not the licence"
echo "zip: $listed"

# No administrator: the installer's manifest asks to run as its user, so
# Windows shows no elevation prompt (NSIS writes it uncompressed).
grep -a -q 'requestedExecutionLevel level="asInvoker"' "$installer" ||
    fail "the installer does not ask to run as its user (RequestExecutionLevel user)"

mkdir -p "$work"
if [ -d "$prefix" ]; then
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
fi
rm -rf "$prefix"
offtide_wine_prefix "$prefix" null
offtide_wine_env "$prefix"
stop() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
}
trap stop EXIT INT TERM

# Every file and folder of the prefix's drive C:, and every registry key,
# once the prefix's Wine session has ended (Wine writes its registry out
# then).
snapshot() {
    wineserver -w
    (cd "$prefix/drive_c" && find . | LC_ALL=C sort) >"$work/$1.files"
    for hive in user system; do
        sed -n "s/^\\(\\[.*\\]\\) [0-9]*\$/$hive \\1/p" "$prefix/$hive.reg"
    done | LC_ALL=C sort >"$work/$1.keys"
}
# The Windows path of a folder the system names (LOCALAPPDATA, ...).
windows_folder() {
    WINEDEBUG=-all wine cmd /c echo "%$1%" | tr -d '\r'
}
unix_path() {
    winepath -u "$1" 2>/dev/null
}
# A path on C: as the snapshots list it.
snapshot_path() {
    printf '%s\n' "$1" | sed 's|^[Cc]:\\|./|; s|\\|/|g'
}

local_app_data=$(windows_folder LOCALAPPDATA)
app_data=$(windows_folder APPDATA)
[ -n "$local_app_data" ] && [ -n "$app_data" ] || fail "Wine named no LOCALAPPDATA or APPDATA"
install_dir="$local_app_data\\Programs\\Offtide"
installed=$(unix_path "$install_dir")
shortcut=$(unix_path "$app_data\\Microsoft\\Windows\\Start Menu\\Programs\\Offtide.lnk")
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Offtide'
# The version the program says, which the installer's and the zip's
# names and the entry carry.
version=$(wine "$program" --version 2>/dev/null | tr -d '\r' | sed -n 's/^Offtide //p')
[ -n "$version" ] || fail "offtide.exe --version said no version"
[ "${installer##*/}" = "offtide-$version-setup.exe" ] || fail "the installer is named ${installer##*/}, not for $version"
[ "${zip##*/}" = "offtide-$version-win32.zip" ] || fail "the zip is named ${zip##*/}, not for $version"
snapshot before

status=0
wine "$installer" /S >"$work/install.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the installer exited with $status"
snapshot installed
# Only the user's: the uninstall entry's keys under HKCU, files in the
# user's folder.
elsewhere=$(LC_ALL=C comm -13 "$work/before.keys" "$work/installed.keys" |
    grep -v -F 'user [Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall' || true)
[ -z "$elsewhere" ] || fail "the installer made registry keys elsewhere: $(printf '%s ' "$elsewhere" | tr '\n' ' ')"
elsewhere=$(LC_ALL=C comm -13 "$work/before.files" "$work/installed.files" | grep -v '^\./users/' || true)
[ -z "$elsewhere" ] || fail "the installer wrote outside the user's folder: $(printf '%s ' $elsewhere)"

for file in offtide.exe README.txt LICENSE.txt Uninstall.exe; do
    [ -f "$installed/$file" ] || fail "the installer put no $file into $install_dir"
done
cmp -s "$installed/offtide.exe" "$program" || fail "the installed offtide.exe is not the one built"
[ -f "$shortcut" ] || fail "the installer made no Start-menu entry"
printf 'installed into %s, with a Start-menu entry\n' "$install_dir"

# The "Apps" entry: `reg query` prints "    NAME    TYPE    VALUE" lines.
wine reg query "$key" 2>/dev/null | tr -d '\r' >"$work/entry.txt" || fail "no uninstall entry $key"
value() {
    sed -n "s/^    $1    REG_[A-Z_]*    //p" "$work/entry.txt"
}
expect_value() {
    [ "$(value "$1")" = "$2" ] || fail "the entry's $1 is '$(value "$1")', expected '$2'"
}
expect_value DisplayName Offtide
expect_value DisplayVersion "$version"
expect_value Publisher "Offtide developers"
expect_value UninstallString "\"$install_dir\\Uninstall.exe\""
expect_value DisplayIcon "$install_dir\\offtide.exe,0"
expect_value NoModify 0x1
expect_value NoRepair 0x1
# In KiB: the files installed, give or take their last KiB each.
size=$(value EstimatedSize)
[ -n "$size" ] || fail "the entry has no EstimatedSize"
kib=$(($(cat "$installed"/* | wc -c) / 1024))
[ $((size)) -ge $kib ] && [ $((size)) -le $((kib + 4)) ] || fail "EstimatedSize is $((size)) KiB, the files $kib KiB"
echo "uninstall entry: $(value DisplayName) $(value DisplayVersion), $(value Publisher), $((size)) KiB"

# The installed program counts: status says the time left, then less.
wine "$install_dir\\offtide.exe" shut 1 30 >/dev/null 2>&1 &
running=$!
# status's line once it answers, every 0.2 s for a minute at most.
left() {
    timeout 60 wine "$install_dir\\offtide.exe" status 2>/dev/null | tr -d '\r' |
        sed -n 's/^Shut down at .*, \([0-9:]*\) left$/\1/p'
}
first=
tries=0
while [ -z "$first" ]; do
    tries=$((tries + 1))
    [ $tries -le 300 ] && kill -0 $running 2>/dev/null || fail "the installed offtide.exe never said how long is left"
    first=$(left)
    [ -n "$first" ] || sleep 0.2
done
now=$first
while [ "$now" = "$first" ]; do
    tries=$((tries + 1))
    [ $tries -le 300 ] || fail "the installed offtide.exe does not count: $first left all the time"
    sleep 0.2
    now=$(left)
done
[ "$now" \< "$first" ] || fail "the time left went from $first to $now"
echo "the installed offtide.exe counts: $first left, then $now"
stop
wait $running 2>/dev/null || true

# As Settings uninstalls it; the uninstaller returns at once and goes on
# in its copy: the session's end is the uninstall's end.
status=0
wine "$install_dir\\Uninstall.exe" /S >"$work/uninstall.log" 2>&1 || status=$?
[ $status -eq 0 ] || fail "the uninstaller exited with $status"
snapshot after

! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstaller left $key"
# What is new since before the install: NSIS's copy of the uninstaller
# alone, in %TEMP%\~nsuN.tmp.
temp=$(snapshot_path "$(windows_folder TEMP)")
new_files=$(LC_ALL=C comm -13 "$work/before.files" "$work/after.files" |
    grep -v -x -E "$temp/~nsu[A-Za-z0-9]*\.tmp(/Un[A-Za-z_]*\.exe)?" || true)
[ -z "$new_files" ] || fail "the uninstaller left: $(printf "%s " $new_files)"
gone=$(LC_ALL=C comm -23 "$work/before.files" "$work/after.files")
[ -z "$gone" ] || fail "install and uninstall removed what was there before: $(printf "%s " $gone)"
keys=$(LC_ALL=C comm -3 "$work/before.keys" "$work/after.keys")
[ -z "$keys" ] || fail "the registry's keys differ from before the install: $(printf "%s " "$keys" | tr "\n" " ")"
echo "PASS: uninstalled; no file, folder or registry key of it left"
# The last `reg query`'s session ends first: it would write into the
# prefix while it goes.
stop
wineserver -w
rm -rf "$prefix" "$prefix.lock" "$prefix.log"
