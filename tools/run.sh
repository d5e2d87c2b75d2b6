#!/usr/bin/env bash
# Installs what is missing, builds the Linux program and starts it with the
# arguments given, e.g. tools/run.sh shut 1 30
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh run
cmake --preset native >/dev/null
cmake --build --preset native --target offtide
exec build/native/src/qt/offtide "$@"
