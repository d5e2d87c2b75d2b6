#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it with the
# arguments given, e.g. tools/run.sh shut 1 30
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
# A build of its own without the tests, so the run list needs no test
# packages and build/native keeps its tests.
cmake --preset run >/dev/null
cmake --build --preset run --target offtide
exec build/run/src/qt/offtide "$@"
