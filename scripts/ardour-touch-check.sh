#!/usr/bin/env bash
# Checks in a real DAW, outside scripts/test.sh, that edits made in the plug-in's own editor are
# recorded by a host in Touch automation: Debian's Ardour 7 with its dummy audio backend, under a
# private Xvfb. ardour7-lua makes a session with the VST3 on a track and node 2's frequency, gain
# (at +6 dB) and quality in Touch (scripts/ardour-touch-check.lua); Ardour's editor opens it, the
# transport rolls, the plug-in's window opens from the mixer strip, and X input turns the wheel
# three notches over node 2's dot and double-clicks the dot. The session is saved and the
# automation events Ardour recorded for those parameters are printed. Exits 0 when both the wheel
# run (quality) and the reset (gain back to 0 dB) were recorded.
#
#   scripts/ardour-touch-check.sh [path/to/Vornalt 2.vst3]
#
# Without an argument it builds and checks the VST3 of this checkout. Screenshots of the plug-in's
# window and the saved session go to $VORNALT_TOUCH_CHECK_OUT (build/ardour-touch-check). Ardour
# runs in a temporary home folder: an installed copy of the plug-in and the user's Ardour settings
# are neither used nor touched. Installs Ardour and the X tools when missing (about 250 MB).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VORNALT_BUILD_DIR:-$root/build}"
out="${VORNALT_TOUCH_CHECK_OUT:-$build/ardour-touch-check}"

source "$root/scripts/lib/install-missing-tools.sh"
install_missing_tools ardour7-lua:ardour xdotool:xdotool import:imagemagick xwininfo:x11-utils Xvfb:xvfb

bundle="${1:-}"
if [ -z "$bundle" ]; then
    VORNALT_BUILD_DIR="$build" bash "$root/scripts/build.sh"
    bundle="$build/Vornalt2_artefacts/Release/VST3/Vornalt 2.vst3"
fi
[ -d "$bundle" ] || { echo "no VST3 bundle at $bundle" >&2; exit 2; }

home="$(mktemp -d)"
xvfb_pid=""
ardour_pid=""
cleanup() {
    if [ -n "$ardour_pid" ]; then kill -- "-$ardour_pid" 2>/dev/null || true; fi
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
    rm -rf "$home"
}
trap cleanup EXIT
mkdir -p "$home/.vst3" "$home/.config/ardour7" "$out"
rm -f "$out"/*.png "$out/touch.ardour"
cp -r "$bundle" "$home/.vst3/Vornalt 2.vst3"

# Ardour trusts its scan of a VST3 only when the scan is at least a second newer than the module:
# a copy scanned within the same second is ignored.
touch -d "-1 minute" "$home/.vst3/Vornalt 2.vst3/Contents/x86_64-linux/Vornalt 2.so"
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$home/.vst3/Vornalt 2.vst3"

session="$home/session"
HOME="$home" VORNALT_TOUCH_SESSION="$session" timeout 300 ardour7-lua "$root/scripts/ardour-touch-check.lua" \
    2>"$out/ardour7-lua.log" | grep -E $'^parameter-[0-9]+\t' >"$home/parameters" || true
[ "$(wc -l <"$home/parameters")" -eq 3 ] || { echo "ardour7-lua could not make the session" >&2; exit 1; }

# Ardour's editor without its first-run wizard, starting the dummy backend by itself.
touch "$home/.config/ardour7/.a7"
cat >"$home/.config/ardour7/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

exec 3>"$home/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$home/display" ] && break; sleep 0.1; done
DISPLAY=":$(cat "$home/display")"
export DISPLAY

HOME="$home" setsid ardour --no-splash --no-announcements "$session/touch.ardour" >"$out/ardour.log" 2>&1 &
ardour_pid=$!

fail() {
    echo "$1" >&2
    import -window root "$out/screen-at-failure.png" || true
    exit 1
}
main="$(timeout 90 xdotool search --sync --onlyvisible --name '^touch - Ardour$' | head -1)" ||
    fail "Ardour's window did not open (log: $out/ardour.log)"
sleep 3
# Keys go to Ardour's main window (xdotool warns that Xvfb without a window manager has no focus).
press() { xdotool key --window "$main" "$1" 2>/dev/null; }

press space # roll
press alt+m # the mixer
sleep 2

# The plug-in's entry in the track's processor box is the only patch of its colour: double-click it.
import -window root "$out/mixer.png"
entry="$(convert "$out/mixer.png" -alpha off -fill black +opaque '#663030' -format '%@' info:)"
[[ "$entry" =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no plug-in entry in the mixer strip"
xdotool mousemove $((BASH_REMATCH[3] + BASH_REMATCH[1] / 2)) $((BASH_REMATCH[4] + BASH_REMATCH[2] / 2))
xdotool click --repeat 2 --delay 80 1

window="$(timeout 30 xdotool search --sync --onlyvisible --name 'Vornalt 2' | head -1)" ||
    fail "the plug-in's window did not open"
sleep 2
# The editor is the window's child below Ardour's plug-in toolbar.
read -r left top < <(xwininfo -id "$window" -children | awk '/^ +0x[0-9a-f]+ / {
    split($(NF - 1), relative, "+"); split($NF, absolute, "+");
    if (relative[3] > 0) { print absolute[2], absolute[3]; exit } }')
[ -n "${top:-}" ] || fail "the plug-in's window has no editor"

snap() { import -window "$window" "$out/$1.png"; }
# Node 2's dot at 350 Hz and +6 dB, in the editor at its design size.
dot_x=$((left + 219))
dot_y=$((top + 142))
snap editor
import -window root -crop "1x1+$dot_x+$dot_y" txt:- | grep -qiE 'srgb\((2[0-9][0-9]),([0-9]|[0-9][0-9]),' ||
    fail "node 2's dot is not where it should be ($dot_x, $dot_y): see $out/editor.png"

xdotool mousemove "$dot_x" "$dot_y"
sleep 0.5
for _ in 1 2 3; do
    xdotool click 4
    sleep 0.08
done
snap wheel
sleep 1
xdotool click --repeat 2 --delay 80 1
snap reset
sleep 1

press space # stop
sleep 1
before="$(stat -c %Y.%y "$session/touch.ardour")"
press ctrl+s
for _ in $(seq 100); do [ "$(stat -c %Y.%y "$session/touch.ardour")" != "$before" ] && break; sleep 0.1; done
[ "$(stat -c %Y.%y "$session/touch.ardour")" != "$before" ] || fail "Ardour did not save the session"
sleep 1
cp "$session/touch.ardour" "$out/touch.ardour"
press ctrl+q
for _ in $(seq 100); do kill -0 "$ardour_pid" 2>/dev/null || break; sleep 0.1; done

python3 - "$out/touch.ardour" "$home/parameters" <<'EOF'
import sys
import xml.etree.ElementTree as ET

session, parameters = sys.argv[1], sys.argv[2]
# Events are in beat time: 1920 ticks a beat at the session's 120 beats a minute. Ardour closes a
# list with a point at the end of time.
def seconds(time):
    ticks = int(time.lstrip("b"))
    return "(end)" if ticks > 1e12 else f"{ticks / 3840:.3f} s"


labels = dict(line.rstrip("\n").split("\t") for line in open(parameters))
plugin = next(p for p in ET.parse(session).iter("Processor") if p.get("type") == "vst3")
recorded = {}
for automation in plugin.iter("AutomationList"):
    ident = automation.get("automation-id")
    if ident not in labels:
        continue
    events = automation.findtext("events", "").split()
    points = [(events[i], float(events[i + 1])) for i in range(0, len(events), 2)]
    print(f"{labels[ident]} ({ident}, {automation.get('state')}): {len(points)} events")
    for time, value in points:
        print(f"    {time:>16} {value:.6f}  {seconds(time)}")
    recorded[labels[ident]] = [value for _, value in points]

quality = recorded.get("Filter 2 - Quality", [])
gain = recorded.get("Filter 2 - Gain", [])
wheel = len(quality) > 0 and max(quality) > quality[0] + 1e-4
reset = any(abs(value - 0.5) < 1e-4 for value in gain)
print("wheel run over the dot (quality up):", "recorded" if wheel else "NOT recorded")
print("double-click reset (gain back to 0 dB):", "recorded" if reset else "NOT recorded")
sys.exit(0 if wheel and reset else 1)
EOF
