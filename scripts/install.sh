#!/usr/bin/env bash
# Builds the plug-in and installs the VST3 and LV2 bundles for the current user
# (~/.vst3 and ~/.lv2). The Standalone stays in the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh" -DVORNALT_BUILD_TESTS=OFF -DVORNALT_BUILD_BENCHMARKS=OFF

artefacts="$build/Vornalt2_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Vornalt 2.vst3" "$HOME/.lv2/Vornalt 2.lv2"
cp -r "$artefacts/VST3/Vornalt 2.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Vornalt 2.lv2" "$HOME/.lv2/"

echo "Installed: $HOME/.vst3/Vornalt 2.vst3"
echo "Installed: $HOME/.lv2/Vornalt 2.lv2"
echo "Standalone: $artefacts/Standalone/Vornalt 2"
