#!/usr/bin/env bash
# Builds the Debian package of the Linux program in build/deb
# (offtide_<version>_<arch>.deb, the version from CMake's project()) and
# checks it with lintian. The package's path is the last line printed.
#   tools/package.sh           build and check
#   sudo apt-get install ./build/deb/offtide_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/deb

# Debian's own compiler and linker flags, hardening included, as a package
# built by dpkg-buildpackage would get them; the debug info they add is
# stripped by CPack.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DOFFTIDE_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
# The man page's date is the changelog's, as in a Debian build, not today's.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$build/packaging/changelog" -STimestamp)
export SOURCE_DATE_EPOCH
cmake --build "$build"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }
# The package's changelog speaks of this version first.
read -r top < packaging/changelog.in
if [ "$top" = "${top#"offtide ($version) "}" ]; then
    echo "packaging/changelog.in starts with '$top', not with an entry for $version" >&2
    exit 1
fi
# The man page is part of the package, not a nicety that may be skipped.
[ -f "$build/packaging/offtide.1.gz" ] || { echo "no man page was made (is help2man installed?)" >&2; exit 1; }

deb=$build/offtide_${version}_$(dpkg --print-architecture).deb
rm -f "$deb"
(cd "$build" && cpack -G DEB >/dev/null)
[ -f "$deb" ] || { echo "cpack made no $deb" >&2; exit 1; }

# Errors and warnings fail; pedantic and informational tags are shown.
lintian --fail-on error,warning --display-info --pedantic "$deb" >&2
echo "$deb"
