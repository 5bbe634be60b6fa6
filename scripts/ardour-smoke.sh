#!/usr/bin/env bash
# Smoke test in a real DAW, outside scripts/test.sh: Debian's Ardour 7, run
# headless (ardour7-lua with its dummy audio backend), loads the built VST3 and
# LV2, processes a sine, saves the session, reloads it and compares the output
# (scripts/ardour-smoke.lua). Installs Ardour when it is missing (about 250 MB).
# The bundles are installed into a temporary home folder, so an installed copy
# of the plug-in in ~/.vst3 or ~/.lv2 is neither used nor touched.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

source "$root/scripts/lib/install-missing-tools.sh"
install_missing_tools ardour7-lua:ardour

VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh"
artefacts="$build/Vornalt2_artefacts/Release"

home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.lv2"
cp -r "$artefacts/VST3/Vornalt 2.vst3" "$home/.vst3/"
cp -r "$artefacts/LV2/Vornalt 2.lv2" "$home/.lv2/"

# Ardour lists a VST3 only once its scanner has indexed it, and trusts that index only when it is
# at least a second newer than the module: a copy indexed within the same second is ignored.
touch -d "-1 minute" "$home/.vst3/Vornalt 2.vst3/Contents/x86_64-linux/Vornalt 2.so"
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/Vornalt 2.vst3"

HOME="$home" VORNALT_SMOKE_SESSION="$home/session" timeout 300 ardour7-lua "$root/scripts/ardour-smoke.lua"
