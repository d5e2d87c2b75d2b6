#!/usr/bin/env bash
# Builds what a Windows user downloads, in build/win32/packages: the
# installer offtide-<version>-setup.exe (NSIS, for the user alone, no
# administrator) and offtide-<version>-win32.zip, both made by CPack from
# the win32 preset's build (the version from CMake's project()). Then tests
# them under Wine in a throwaway prefix (tests/win32/package_test.sh):
# install, start, uninstall. The packages' paths are the last two lines.
#   tools/package-win32.sh
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/win32

command -v makensis >/dev/null || { echo "makensis is not installed (tools/install-deps.sh test installs nsis)" >&2; exit 1; }
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target offtide
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt" >&2; exit 1; }

installer=$build/packages/offtide-$version-setup.exe
zip=$build/packages/offtide-$version-win32.zip
rm -f "$installer" "$zip"
(cd "$build" && cpack -G "NSIS;ZIP" >/dev/null)
for made in "$installer" "$zip"; do
    [ -f "$made" ] || { echo "cpack made no $made" >&2; exit 1; }
done

tests/win32/package_test.sh "$installer" "$zip" "$build/src/win32/offtide.exe" "$build/package-test"
echo "$installer"
echo "$zip"
