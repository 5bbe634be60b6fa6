#!/usr/bin/env bash
# standalone-without-a-usual-rate.sh <Standalone> <AlsaWithoutAUsualRate library>
# The Standalone on an ALSA device that offers none of the sample rates JUCE tries (a null device,
# with ALSA's rate test failing for every rate): JUCE opens it at 0 Hz and hands the plug-in blocks
# of no channels without preparing it. The Standalone must stay up and keep handing blocks to the
# device. Its own home, so that neither the user's settings nor their ALSA devices play a part.
set -euo pipefail
standalone="$1"
shim="$2"
[ -n "${DISPLAY:-}" ] || { echo "no display: run the tests under xvfb-run" >&2; exit 1; }

work="$(mktemp -d)"
pid=""
cleanup() {
    [ -z "$pid" ] || kill -KILL "$pid" 2>/dev/null || true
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

# Until the device has been handed its blocks; ctest's timeout bounds the wait.
while [ ! -e "$work/blocks" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
        status=0
        wait "$pid" || status=$?
        pid=""
        echo "FAILED: the Standalone ended with status $status before the device had its blocks" >&2
        cat "$work/standalone.log" >&2
        exit 1
    fi
    sleep 0.05
done

kill -0 "$pid" 2>/dev/null || { echo "FAILED: the Standalone ended after the device had its blocks" >&2; exit 1; }
echo "ok: the Standalone runs and hands blocks to a device without a usual rate"
