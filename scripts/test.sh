#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs the whole test suite.
# The tests run on a virtual display of their own (xvfb-run), so the editor and
# dialog tests run on a machine without a screen too. -noreset keeps the server from resetting
# whenever the last test process disconnects, which would drop the connection of the next one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVORNALT_BUILD_TESTS=ON -DVORNALT_BUILD_BENCHMARKS=ON
cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure --parallel "${VORNALT_JOBS:-$(nproc)}"
