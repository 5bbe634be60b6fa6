#!/usr/bin/env bash
# standalone-without-a-usual-rate.sh <Standalone> <AlsaWithoutAUsualRate library>
# The Standalone on an ALSA device that offers none of the sample rates JUCE tries (a null device,
# with ALSA's rate test failing for every rate): JUCE opens it at 0 Hz and hands the plug-in blocks
# of no channels without preparing it. The Standalone must stay up, show its window and keep handing
# blocks to the device. Its own home, so that neither the user's settings nor their ALSA devices play a part.
set -euo pipefail
standalone="$1"
shim="$2"
[ -n "${DISPLAY:-}" ] || { echo "no display: run the tests under xvfb-run" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
    if [ -n "$pid" ]; then
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT

device="Vornalt test device without a usual rate"
mkdir -p "$work/home/.config"
cat >"$work/home/.asoundrc" <<ASOUNDRC
pcm.!default { type null }
pcm.vornalt_without_a_usual_rate {
    type null
    hint { show on description "$device" }
}
ASOUNDRC
cat >"$work/home/.config/Vornalt 2.settings" <<SETTINGS
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="ALSA" audioOutputDeviceName="$device" audioInputDeviceName="$device"/>
  </VALUE>
</PROPERTIES>
SETTINGS

HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LD_PRELOAD="$shim" VORNALT_BLOCKS_SEEN="$work/blocks" \
    "$standalone" >"$work/standalone.log" 2>&1 &
pid=$!

# Fails when the Standalone has ended; waits otherwise. ctest's timeout bounds every wait.
still_running() {
    kill -0 "$pid" 2>/dev/null && return 0
    status=0
    wait "$pid" || status=$?
    pid=""
    echo "FAILED: the Standalone ended with status $status $1" >&2
    cat "$work/standalone.log" >&2
    exit 1
}

# Blocks reach the device, the window shows, and blocks still reach the device after that.
while [ ! -e "$work/blocks" ]; do
    still_running "before the device had its first blocks"
    sleep 0.05
done
window_shows() {
    local window
    window="$(xwininfo -root -tree 2>/dev/null | awk '/"Vornalt 2": \("Vornalt 2"/ { print $1; exit }')"
    [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q "Map State: IsViewable"
}
until window_shows; do
    still_running "before its window showed"
    sleep 0.05
done
rm -f "$work/blocks"
while [ ! -e "$work/blocks" ]; do
    still_running "after its window showed"
    sleep 0.05
done
still_running "after its window showed"
echo "ok: the Standalone shows its window and hands blocks to a device without a usual rate"
