#!/usr/bin/env bash
# Builds everything (plug-in, tests, benchmarks) and runs the whole test suite.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVORNALT_BUILD_TESTS=ON -DVORNALT_BUILD_BENCHMARKS=ON
cd "$build"
ctest --output-on-failure --parallel "${VORNALT_JOBS:-$(nproc)}"
