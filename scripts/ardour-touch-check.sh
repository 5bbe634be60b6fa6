#!/usr/bin/env bash
# Checks in a real DAW, outside scripts/test.sh, that edits made in the plug-in's own editor are
# recorded by a host in Touch automation, and that each edit's gesture is released soon after it:
# Debian's Ardour 7 with its dummy audio backend, under a private Xvfb. ardour7-lua makes a session
# with the VST3 on a track, every parameter in Touch and node 3 moved off its defaults
# (scripts/ardour-touch-check.lua); Ardour's editor opens it, the transport rolls, the plug-in's
# window opens from the mixer strip, and X input drags node 1's dot, turns the wheel three notches
# over node 2's dot and double-clicks node 3's dot. The transport rolls on for three seconds before
# it stops, so that a gesture left open (Touch acting like Latch) shows as a write that lasts until
# the stop. The session is saved and the automation events Ardour recorded for the parameters of
# the three nodes are printed. Exits 0 when the drag (node 1's frequency and gain), the wheel run
# (node 2's quality) and the reset (node 3's frequency, gain and pull back to their defaults) were
# recorded and every write ended within a second of its last change.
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
    2>"$out/ardour7-lua.log" | grep -E $'^(parameter-[0-9]+|in-touch)\t' >"$home/lua-output" || true
grep -E '^parameter-' "$home/lua-output" >"$home/parameters" || true
[ "$(wc -l <"$home/parameters")" -eq 18 ] || { echo "ardour7-lua could not make the session" >&2; exit 1; }
echo "parameters in Touch: $(awk -F '\t' '/^in-touch/ {print $2}' "$home/lua-output")"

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
# The dots in the editor at its design size: node 1 at 100 Hz and 0 dB, node 2 at 350 Hz and
# 0 dB, node 3 at 2 kHz and +6 dB. Each is recognised by the colour of its fill.
declare -A dot_x=([1]=$((left + 126)) [2]=$((left + 219)) [3]=$((left + 348)))
declare -A dot_y=([1]=$((top + 162)) [2]=$((top + 162)) [3]=$((top + 142)))
declare -A dot_fill=([1]="131 101 3" [2]="224 42 42" [3]="66 114 75")
snap editor
for node in 1 2 3; do
    read -r red green blue < <(import -window root -crop "1x1+${dot_x[$node]}+${dot_y[$node]}" txt:- |
        grep -oE 'srgb\([0-9]+,[0-9]+,[0-9]+\)' | tr -c '0-9\n' ' ')
    read -r want_red want_green want_blue <<<"${dot_fill[$node]}"
    for pair in "${red:-999} $want_red" "${green:-999} $want_green" "${blue:-999} $want_blue"; do
        read -r got want <<<"$pair"
        [ $((got > want ? got - want : want - got)) -le 48 ] ||
            fail "node $node's dot is not where it should be (${dot_x[$node]}, ${dot_y[$node]}): see $out/editor.png"
    done
done

# Drag node 1 up and to the right.
xdotool mousemove "${dot_x[1]}" "${dot_y[1]}"
sleep 0.5
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((dot_x[1] + 5 * step)) $((dot_y[1] - 3 * step))
    sleep 0.05
done
xdotool mouseup 1
snap drag
sleep 0.3

# A wheel run over node 2.
xdotool mousemove "${dot_x[2]}" "${dot_y[2]}"
sleep 0.3
for _ in 1 2 3; do
    xdotool click 4
    sleep 0.08
done
snap wheel
sleep 0.3

# A double-click reset of node 3.
xdotool mousemove "${dot_x[3]}" "${dot_y[3]}"
sleep 0.3
xdotool click --repeat 2 --delay 80 1
snap reset

# Long enough for a gesture left open to show.
sleep 3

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
END_OF_TIME = 1e12


def ticks(time):
    return int(time.lstrip("b"))


def seconds(time):
    return ticks(time) / 3840


def shown(time):
    return "(end)" if ticks(time) > END_OF_TIME else f"{seconds(time):.3f} s"


# In Touch, Ardour writes from a gesture's begin to its end and then plays the lane again: on a
# flat lane every write is a stretch away from the lane's value that comes back to it at the end.
# A stretch that comes back long after its last change went on being written while nothing
# changed: its gesture was not released until the transport stopped.
def writes(points):
    base = points[0][1]
    stretches, start, last_change = [], None, None
    for i in range(1, len(points)):
        time, value = points[i]
        if ticks(time) > END_OF_TIME:
            break
        if abs(value - base) > 1e-6:
            if start is None:
                start = seconds(time)
            if abs(value - points[i - 1][1]) > 1e-6:
                last_change = seconds(time)
        elif start is not None:
            stretches.append((start, last_change, seconds(time)))
            start = None
    if start is not None:
        stretches.append((start, last_change, None))
    return stretches


labels = dict(line.rstrip("\n").split("\t") for line in open(parameters))
plugin = next(p for p in ET.parse(session).iter("Processor") if p.get("type") == "vst3")
recorded, late = {}, []
for automation in plugin.iter("AutomationList"):
    ident = automation.get("automation-id")
    events = automation.findtext("events", "").split()
    points = [(events[i], float(events[i + 1])) for i in range(0, len(events), 2)]
    if ident not in labels or len(points) < 3:
        continue
    label = labels[ident]
    print(f"{label} ({ident}, {automation.get('state')}): {len(points)} events")
    for time, value in points:
        print(f"    {time:>16} {value:.6f}  {shown(time)}")
    recorded[label] = [value for _, value in points]
    for start, last_change, end in writes(points):
        released = "never" if end is None else f"{end - last_change:.3f} s after its last change"
        print(f"    written from {start:.3f} s, released {released}")
        if end is None or end - last_change > 1.0:
            late.append(label)


def moved(label):
    values = recorded.get(label, [])
    return any(abs(value - values[0]) > 1e-4 for value in values[1:])


def reached(label, value):
    return any(abs(v - value) < 1e-3 for v in recorded.get(label, [])[1:])


quality = recorded.get("Filter 2 - Quality", [])
drag = moved("Filter 1 - Frequency") and moved("Filter 1 - Gain")
wheel = len(quality) > 0 and max(quality) > quality[0] + 1e-4
# Node 3's defaults, normalised: 1200 Hz, 0 dB, pull 100 %.
reset = all(reached(label, value) for label, value in
            [("Filter 3 - Frequency", 0.592689), ("Filter 3 - Gain", 0.5), ("Filter 3 - Pull", 1.0)])
print("drag of node 1 (frequency and gain):", "recorded" if drag else "NOT recorded")
print("wheel run over node 2 (quality up):", "recorded" if wheel else "NOT recorded")
print("double-click reset of node 3 (frequency, gain, pull):", "recorded" if reset else "NOT recorded")
print("every write released within a second of its last change:", "yes" if not late else "NO: " + ", ".join(late))
sys.exit(0 if drag and wheel and reset and not late else 1)
EOF
