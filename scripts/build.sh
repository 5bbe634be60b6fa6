#!/usr/bin/env bash
# Configures and builds into ./build (or $VORNALT_BUILD_DIR). Extra arguments go to CMake.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"
jobs="${VORNALT_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"
# Lets ccache reuse objects between checkouts in different folders.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
cmake --build "$build" --parallel "$jobs"
