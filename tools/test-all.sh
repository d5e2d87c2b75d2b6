#!/usr/bin/env bash
# Installs what is missing, builds both programs and runs every test:
# the Linux build, the same under AddressSanitizer/UBSan, the Windows build
# under Wine, the Windows installer and zip (installed, run and removed in
# a Wine prefix), the Debian package (built, checked by lintian, installed,
# run and removed again), and a short fuzzing run of the core's text parsers.
# FUZZ_SECONDS (default 30) sets how long each fuzz target runs.
set -uo pipefail
cd "$(dirname "$0")/.."

tools/install-deps.sh test || exit 1

failed=0
passed_total=0
failed_total=0
step() {
    echo "== $*"
    "$@" || { echo "!! failed: $*"; failed=1; }
}
run_ctest() {
    local log
    log=$(mktemp)
    ctest --preset "$1" 2>&1 | tee "$log"
    local rc=${PIPESTATUS[0]}
    local line
    line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -n 1)
    if [[ $line =~ ([0-9]+)\ tests?\ failed\ out\ of\ ([0-9]+) ]]; then
        failed_total=$((failed_total + BASH_REMATCH[1]))
        passed_total=$((passed_total + BASH_REMATCH[2] - BASH_REMATCH[1]))
    fi
    rm -f "$log"
    [ "$rc" -eq 0 ] || { echo "!! failed: ctest --preset $1"; failed=1; }
}

step python3 tools/make_resources.py --check

for preset in native asan win32; do
    if cmake --preset "$preset" && cmake --build --preset "$preset"; then
        run_ctest "$preset"
    else
        echo "!! failed: build $preset"
        failed=1
    fi
done

# The Windows installer and zip, built from the win32 build and tried
# under Wine.
step tools/package-win32.sh

step tools/test-package.sh

if cmake --preset fuzz && cmake --build --preset fuzz; then
    for target in read_number_fuzz command_line_fuzz terminal_safe_fuzz failure_message_fuzz bmp_fuzz; do
        echo "== fuzz $target"
        # The picture reader starts from the program's own pictures, copied:
        # libFuzzer writes what it finds into its corpus folder.
        corpus=()
        if [ "$target" = bmp_fuzz ]; then
            rm -rf build/fuzz/bmp-corpus && mkdir -p build/fuzz/bmp-corpus && cp res/*.bmp res/*.ico build/fuzz/bmp-corpus/
            corpus=(build/fuzz/bmp-corpus)
        fi
        build/fuzz/fuzz/$target -max_total_time="${FUZZ_SECONDS:-30}" "${corpus[@]}" >"build/fuzz/$target.log" 2>&1
        rc=$?
        tail -n 2 "build/fuzz/$target.log"
        [ "$rc" -eq 0 ] || { echo "!! failed: fuzz $target (see build/fuzz/$target.log)"; failed=1; }
    done
else
    echo "!! failed: build fuzz"
    failed=1
fi

echo "all builds: $passed_total passed, $failed_total failed"
exit $failed
