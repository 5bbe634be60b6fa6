#!/usr/bin/env bash
# Renders the plug-in's window, as it looks after a few seconds of audio, into the pictures the
# README shows: docs/editor.png (design size, 525 x 547) and docs/editor@2x.png (1050 x 1094).
# Run it after changing anything the window draws, look at both pictures, and commit them.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORNALT_BUILD_TOOLS=ON >/dev/null
cmake --build "$build" --parallel "${VORNALT_JOBS:-$(nproc)}" --target vornalt_editor_snapshots
# The preset bar scans the preset folder: an empty one of its own keeps the user's presets out.
data_home="$(mktemp -d)"
trap 'rm -rf "$data_home"' EXIT
XDG_DATA_HOME="$data_home" xvfb-run -a -s "-screen 0 1920x1080x24" \
    "$build/tools/vornalt_editor_snapshots" "$root/docs"
