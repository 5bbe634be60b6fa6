#!/usr/bin/env bash
# The Standalone under JACK, outside scripts/test.sh (about 20 seconds once built): a JACK server of
# its own with the dummy driver (no sound card, no other JACK user disturbed), the Standalone set to
# JACK in a temporary home folder (its settings live in ~/.config) on a virtual display. Checks that
#   - the Standalone does not link libjack (JUCE opens it at run time),
#   - it opens the JACK device: its ports appear and are connected to the server's system ports,
#   - audio runs through it: silence in gives silence out, a sine in comes out,
#   - without libjack it still starts (when a private mount namespace can hide the library, which
#     needs root; otherwise that step is skipped and says so).
# Installs Debian's jackd2 (the server and its example clients) when it is missing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"

# Everything below runs on a virtual display, also on a desktop: no window pops up.
if [ -z "${VORNALT_JACK_CHECK_DISPLAY:-}" ]; then
    command -v xvfb-run >/dev/null || bash "$root/scripts/setup.sh"
    VORNALT_JACK_CHECK_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

source "$root/scripts/lib/install-missing-tools.sh"
install_missing_tools jackd:jackd2 jack_simple_client:jackd2

VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh"
standalone="$build/Vornalt2_artefacts/Release/Standalone/Vornalt 2"

work="$(mktemp -d)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*" >&2
    exit 1
}

# Waits up to 20 s for a JACK port of that exact name.
wait_for_port() {
    for _ in $(seq 200); do
        jack_lsp | grep -qxF "$1" && return 0
        sleep 0.1
    done
    fail "no JACK port \"$1\""
}

echo "== The Standalone does not link libjack"
if readelf -d "$standalone" | grep NEEDED | grep -q libjack; then
    fail "the Standalone links libjack"
fi
echo "ok: $(readelf -d "$standalone" | grep -c NEEDED) libraries needed, libjack not among them"

echo "== A JACK server of our own (dummy driver, 48 kHz, 256 frames)"
export JACK_DEFAULT_SERVER="vornalt-check-$$"
jackd --no-realtime -d dummy -r 48000 -p 256 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 10 >/dev/null 2>&1 || fail "the JACK server did not start: $(cat "$work/jackd.log")"

echo "== The Standalone on JACK, input not muted"
mkdir -p "$work/home/.config"
cat >"$work/home/.config/Vornalt 2.settings" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>

<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
EOF
HOME="$work/home" "$standalone" >"$work/standalone.log" 2>&1 &
pids+=($!)
for port in in_1 in_2 out_1 out_2; do
    wait_for_port "Vornalt 2:$port"
done
jack_lsp -c "Vornalt 2"
for channel in 1 2; do
    jack_lsp -c "Vornalt 2:out_$channel" | grep -qxF "   system:playback_$channel" ||
        fail "Vornalt 2:out_$channel is not connected to system:playback_$channel"
done

echo "== Audio through the Standalone"
jack_rec -f "$work/silence.wav" -d 1 "Vornalt 2:out_1" "Vornalt 2:out_2" >/dev/null
jack_simple_client >"$work/tone.log" 2>&1 &
pids+=($!)
wait_for_port "jack_simple_client:output1"
jack_connect jack_simple_client:output1 "Vornalt 2:in_1"
jack_connect jack_simple_client:output2 "Vornalt 2:in_2"
sleep 0.5
jack_rec -f "$work/tone.wav" -d 2 "Vornalt 2:out_1" "Vornalt 2:out_2" >/dev/null

python3 - "$work/silence.wav" "$work/tone.wav" <<'EOF'
import math, struct, sys, wave

def level_db(path):
    with wave.open(path) as recording:
        assert recording.getsampwidth() == 2, "expected 16-bit recordings"
        count = recording.getnframes() * recording.getnchannels()
        samples = struct.unpack("<%dh" % count, recording.readframes(recording.getnframes()))
    if count == 0:
        sys.exit("FAILED: %s is empty" % path)
    rms = math.sqrt(sum(s * s for s in samples) / count) / 32768
    return 20 * math.log10(rms) if rms > 0 else -math.inf

silence, tone = level_db(sys.argv[1]), level_db(sys.argv[2])
print("output level: %.1f dBFS with silence in, %.1f dBFS with a sine in" % (silence, tone))
if not (tone > -40 and tone > silence + 30):
    sys.exit("FAILED: the sine does not come through the Standalone")
EOF

echo "== Without libjack the Standalone still starts"
libjack="$(readlink -f "$(ldconfig -p | awk '/libjack\.so\.0 /{print $NF; exit}')" 2>/dev/null || true)"
if [ -n "$libjack" ] && unshare -m --propagation private true 2>/dev/null; then
    # In a private mount namespace the library reads as an empty file, so JUCE's dlopen fails.
    HOME="$work/home" unshare -m --propagation private sh -c \
        'mount --bind /dev/null "$1" && exec timeout 5 "$2"' sh "$libjack" "$standalone" \
        >"$work/without-jack.log" 2>&1 &
    hidden=$!
    pids+=($hidden)
    sleep 3
    [ "$(jack_lsp | grep -c '^Vornalt 2')" -eq 4 ] || fail "without libjack a second Standalone reached JACK"
    wait "$hidden" && status=0 || status=$?
    [ "$status" -eq 124 ] || fail "without libjack the Standalone ended with status $status: $(cat "$work/without-jack.log")"
    echo "ok: it ran until stopped after 5 s, without reaching JACK"
else
    echo "skipped: hiding libjack needs root and a private mount namespace"
fi

echo "The Standalone works under JACK."
