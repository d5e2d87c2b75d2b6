#!/usr/bin/env bash
# Builds the Debian package (tools/package.sh, lintian included), installs
# it on this machine with dpkg, checks the installed program and files, and
# removes it again. dpkg, not apt, so nothing but offtide is installed: a
# missing dependency fails the install instead of being fetched. Refuses to
# run where offtide is installed already, which it would replace and remove.
set -euo pipefail
cd "$(dirname "$0")/.."

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
fail() { echo "!! package test: $*" >&2; exit 1; }
installed() { dpkg-query -W -f='${db:Status-Status}' offtide 2>/dev/null | grep -qv '^not-installed$'; }

installed && fail "offtide is installed on this machine already; remove it first (apt-get remove offtide)"
[ -e /usr/bin/offtide ] && fail "/usr/bin/offtide exists and belongs to no package"

deb=$(tools/package.sh | tail -n 1)
[ -f "$deb" ] || fail "tools/package.sh made no package"
version=$(dpkg-deb -f "$deb" Version)
echo "== $deb: $(dpkg-deb -f "$deb" Package) $version, depends: $(dpkg-deb -f "$deb" Depends)"
# dpkg-shlibdeps found the libraries the binary links.
for lib in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libx11-6 libxss1 libxcb1 libwayland-client0; do
    dpkg-deb -f "$deb" Depends | grep -Eq "(^|, )$lib( |,|$)" || fail "Depends lacks $lib"
done

remove() {
    if installed; then
        echo "== removing offtide"
        "${sudo[@]}" dpkg --purge offtide >/dev/null || echo "!! package test: could not remove offtide" >&2
    fi
}
trap remove EXIT

echo "== installing $deb"
"${sudo[@]}" dpkg -i "$deb" || fail "dpkg -i $deb failed"

out=$(/usr/bin/offtide --version) || fail "/usr/bin/offtide --version failed"
[ "$out" = "Offtide $version" ] || fail "/usr/bin/offtide --version printed '$out', not 'Offtide $version'"
echo "/usr/bin/offtide --version: $out"

files=$(dpkg -L offtide)
expected=(/usr/bin/offtide /usr/share/applications/offtide.desktop
    /usr/share/man/man1/offtide.1.gz /usr/share/doc/offtide/copyright /usr/share/doc/offtide/changelog.gz)
for size in 16 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/offtide.png")
done
for f in "${expected[@]}"; do
    grep -qx "$f" <<<"$files" || fail "the package does not install $f"
    [ -f "$f" ] || fail "$f is not on disk after the install"
done
# The man page is the usage text's: its synopsis is the program's.
zcat /usr/share/man/man1/offtide.1.gz | grep -q 'ACTION HOURS MINUTES' \
    || fail "the man page lacks the usage line"
for section in NAME SYNOPSIS DESCRIPTION DESKTOPS ENVIRONMENT FILES "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    zcat /usr/share/man/man1/offtide.1.gz | grep -qx "\.SH \"\?$section\"\?" \
        || fail "the man page has no $section section"
done
grep -q '^License: Expat$' /usr/share/doc/offtide/copyright || fail "the copyright file names no licence"

trap - EXIT
echo "== removing offtide"
"${sudo[@]}" dpkg --purge offtide || fail "dpkg --purge offtide failed"
installed && fail "offtide is still known to dpkg after the purge"
for f in "${expected[@]}"; do
    [ ! -e "$f" ] || fail "$f is left after the purge"
done
echo "package test: built, lintian-clean, installed, ran, removed"
