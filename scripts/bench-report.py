#!/usr/bin/env python3
"""Runs the engine and module benchmarks and prints what they cost as tables.

The whole chain at its defaults and with every module on, at each oversampling
factor, then the processor's whole block road around it (the input guard, the
conversions to and from double, the spectrum's feed), then each module alone, then the whole chain with every module on at
block sizes from 32 to 4096; every figure as a real-time factor (seconds of
stereo 48 kHz audio that one second of one core processes) and as the share of
one core that real-time playback takes. Each benchmark runs several times and
the median counts, so a busy machine disturbs the figures less. Then the chain
on the setting it is compared with the peer tape plug-in on, in rounds with
the peer (build/bench/vornalt_peer_bench; skipped with --peer-rounds 0), as
times the peer's time. Then the
editor's paints into an image: the whole window at 1x and 2x and the spectrum's
20 ms repaint, in milliseconds per paint.

Then how quickly the editor opens and follows a drag of its corner, and what a window at 3x on a
display at scale 2 costs in time and memory, the first of its process and a second one beside it,
from build/bench/vornalt_editor_bench (skipped with --no-editor). Last, the
resident memory per prepared instance, from build/bench/vornalt_memory_bench (skipped with
--no-memory).

Usage: scripts/bench-report.py [--bench PATH] [--repetitions N] [--peer-rounds N] [--no-memory] [--no-editor]
                               [--save FILE] [--compare FILE]
The benchmark binary defaults to build/bench/vornalt_bench (or
$VORNALT_BUILD_DIR/bench/vornalt_bench); build it with scripts/build.sh.
--save keeps the measured real-time factors as JSON; --compare puts the
factors of such a file (an older build, measured the same way) beside the new
ones in every table.
"""

import argparse
import json
import os
import re
import subprocess
import sys

SAMPLE_RATE = 48000.0
FACTORS = ["x1", "x2", "x4", "x8"]

# Each module alone, switched on at a settled amount, as its own benchmark
# drives it: (label, benchmark name). Their items are stereo frames at 48 kHz.
MODULES = [
    ("Input/output EQ, six nodes", "BM_EqSixNodesResting/512"),
    ("Resonator", "BM_ResonatorStage"),
    ("Detune (tape stop, rewind)", "BM_DetuneStage/1"),
    ("Detune, tape moving (stop, rewind, vibrato)", "BM_DetuneStage/2"),
    ("Side-chain detune", "BM_SidechainDetune/1"),
    ("Side-chain envelope and modulation", "BM_SidechainEnvelopeAndModulation"),
    ("Saturation (at the base rate)", "BM_Module<Saturator<double>>/0"),
    ("Doubler", "BM_Doubler/1"),
    ("Phaser", "BM_Phaser/1"),
    ("Hiss", "BM_NoiseModuleBlock<Hiss>"),
    ("Squeal", "BM_NoiseModuleBlock<Squeal>"),
    ("Harm", "BM_Module<Harm>/0"),
    ("Wow", "BM_Module<Wow>/0"),
    ("Shake", "BM_Module<Flutter>/0"),
    ("Colour", "BM_ColorBlock/512/70"),
    ("Magnet", "BM_Magnet/1"),
]

# The processor's whole block road: (label, benchmark name); items are stereo
# frames at 48 kHz.
PROCESSOR_ROAD = [
    ("defaults", "BM_ProcessorBlock/0"),
    ("every module on", "BM_ProcessorBlock/1"),
]

BLOCK_SIZES = [32, 64, 128, 256, 512, 1024, 2048, 4096]

# The setting the chain is compared with the peer tape plug-in on (every stage on, Detune's tape
# held, the side-chain keyed by white noise; see bench/EngineBench.cpp), without and with the six
# equaliser nodes at +3 dB: (label, benchmark name).
PEER_SETTINGS = [
    ("every stage on, tape held", "engineEveryStageTapeHeld/0"),
    ("the same, six nodes at +3 dB", "engineEveryStageTapeHeld/1"),
]
PEER_NAME = "peerTape"

# The editor's paints, on the message thread: (label, benchmark name); each
# figure is milliseconds per paint.
EDITOR_PAINTS = [
    ("whole window, 1x (525 x 547)", "BM_EditorPaintWhole/1/real_time"),
    ("whole window, 2x", "BM_EditorPaintWhole/2/real_time"),
    ("spectrum repaint (every 20 ms), 1x", "BM_EditorPaintSpectrum/1/real_time"),
    ("spectrum repaint (every 20 ms), 2x", "BM_EditorPaintSpectrum/2/real_time"),
]


def default_bench_path():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = os.environ.get("VORNALT_BUILD_DIR", os.path.join(root, "build"))
    return os.path.join(build, "bench", "vornalt_bench")


def run_benchmarks(bench, names, repetitions):
    pattern = "^(" + "|".join(re.escape(name) for name in names) + ")$"
    command = [
        bench,
        "--benchmark_filter=" + pattern,
        "--benchmark_format=json",
        "--benchmark_repetitions=%d" % repetitions,
        "--benchmark_report_aggregates_only=true",
    ]
    result = subprocess.run(command, check=True, stdout=subprocess.PIPE, text=True)
    medians = {}
    for entry in json.loads(result.stdout)["benchmarks"]:
        if entry.get("aggregate_name", "median") == "median":
            medians[entry.get("run_name", entry["name"])] = entry
    return medians


def median(values):
    ordered = sorted(values)
    middle = len(ordered) // 2
    return ordered[middle] if len(ordered) % 2 else 0.5 * (ordered[middle - 1] + ordered[middle])


def peer_rounds(bench, peer_bench, rounds):
    """The chain on the peer's setting and the peer in turn, round after round, so that both meet
    the machine as it is at that moment: per setting, the median real-time factor and the median of
    the rounds' ratios of the chain's time to the peer's."""
    names = [name for _, name in PEER_SETTINGS]
    chain = {name: [] for name in names}
    ratios = {name: [] for name in names}
    peer = []
    for _ in range(rounds):
        ours = run_benchmarks(bench, names, 1)
        theirs = realtime_factor(run_benchmarks(peer_bench, [PEER_NAME], 1).get(PEER_NAME))
        if theirs is None:
            return None
        peer.append(theirs)
        for name in names:
            factor = realtime_factor(ours.get(name))
            if factor:
                chain[name].append(factor)
                ratios[name].append(theirs / factor)
    return {
        "peer": median(peer),
        "chain": {name: median(values) for name, values in chain.items() if values},
        "ratio": {name: median(values) for name, values in ratios.items() if values},
    }


def realtime_factor(entry):
    if entry is None:
        return None
    if "realtime_factor" in entry:
        return entry["realtime_factor"]
    if "items_per_second" in entry:
        return entry["items_per_second"] / SAMPLE_RATE
    return None


def milliseconds(entry):
    if entry is None or "real_time" not in entry:
        return None
    scale = {"ns": 1.0e-6, "us": 1.0e-3, "ms": 1.0, "s": 1.0e3}[entry.get("time_unit", "ns")]
    return entry["real_time"] * scale


def paint_cells(name, paints, old_paints):
    def cell(value):
        return "n/a" if value is None else "%.2f ms" % value

    if old_paints is None:
        return [cell(paints.get(name))]
    return [cell(old_paints.get(name)), cell(paints.get(name))]


def cells(factor):
    if factor is None or factor <= 0.0:
        return ["n/a", "n/a"]
    return ["%.0f" % factor if factor >= 100 else "%.1f" % factor, "%.2f %%" % (100.0 / factor)]


def figure_cells(name, factors, old_factors):
    """The cells of one figure: the old ones first when there is an older run."""
    if old_factors is None:
        return cells(factors.get(name))
    return cells(old_factors.get(name)) + cells(factors.get(name))


def figure_header(label, old_factors):
    if old_factors is None:
        return [label, "% of one core"]
    return [label + " (old)", "% (old)", label + " (new)", "% (new)"]


def print_table(header, rows):
    widths = [max(len(str(row[i])) for row in [header] + rows) for i in range(len(header))]

    def line(row):
        return "| " + " | ".join(str(cell).ljust(width) for cell, width in zip(row, widths)) + " |"

    print(line(header))
    print("|" + "|".join("-" * (width + 2) for width in widths) + "|")
    for row in rows:
        print(line(row))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--bench", default=default_bench_path(), help="path of vornalt_bench")
    parser.add_argument("--repetitions", type=int, default=3, help="runs per benchmark; the median counts")
    parser.add_argument("--no-memory", action="store_true", help="leave out the resident memory table")
    parser.add_argument("--no-editor", action="store_true",
                        help="leave out the editor's opening, corner drag and memory tables")
    parser.add_argument("--peer-rounds", type=int, default=5,
                        help="rounds of the chain and the peer tape plug-in in turn (0 leaves them out)")
    parser.add_argument("--save", metavar="FILE", help="write the measured real-time factors to FILE (JSON)")
    parser.add_argument("--compare", metavar="FILE", help="show the factors saved in FILE beside the new ones")
    args = parser.parse_args()

    if not os.access(args.bench, os.X_OK):
        sys.exit("no benchmark binary at %s (build it with scripts/build.sh)" % args.bench)

    old_factors = None
    old_paints = None
    if args.compare:
        with open(args.compare) as file:
            saved = json.load(file)
        old_paints = saved.pop("editor paint ms", {})
        old_factors = saved

    engine_names = ["engine%s/%d" % (kind, index) for kind in ("Defaults", "EverythingOn") for index in range(4)]
    block_names = ["engineEverythingOnBlockSize/%d" % size for size in BLOCK_SIZES]
    paint_names = [name for _, name in EDITOR_PAINTS]
    road_names = [name for _, name in PROCESSOR_ROAD]
    all_names = engine_names + road_names + [name for _, name in MODULES] + block_names + paint_names
    results = run_benchmarks(args.bench, all_names, args.repetitions)
    factors = {name: realtime_factor(results.get(name)) for name in all_names if name in results}
    factors = {name: factor for name, factor in factors.items() if name not in paint_names}
    paints = {name: milliseconds(results.get(name)) for name in paint_names if name in results}

    if args.save:
        with open(args.save, "w") as file:
            json.dump(dict(factors, **{"editor paint ms": paints}), file, indent=1, sort_keys=True)

    print("Whole chain, stereo 48 kHz, 512-sample blocks (real-time factor: seconds of audio per")
    print("second of one core; % of one core: the share real-time playback takes)")
    print()
    rows = []
    for index, factor in enumerate(FACTORS):
        rows.append([factor] + figure_cells("engineDefaults/%d" % index, factors, old_factors) +
                    figure_cells("engineEverythingOn/%d" % index, factors, old_factors))
    print_table(["oversampling"] + figure_header("defaults", old_factors) +
                figure_header("every module on", old_factors), rows)

    peer_bench = os.path.join(os.path.dirname(args.bench), "vornalt_peer_bench")
    if args.peer_rounds > 0 and os.access(peer_bench, os.X_OK):
        compared = peer_rounds(args.bench, peer_bench, args.peer_rounds)
        print()
        if compared is None:
            print("The peer tape plug-in is not installed (calf-plugins): no comparison with it.")
        else:
            print("Against the peer tape plug-in (calf-plugins' LV2 Tape Simulator at its defaults, the")
            print("same noise and blocks), %d rounds of the chain and the peer in turn, x1; the peer's" % args.peer_rounds)
            print("real-time factor %.1f (%.2f %% of one core)" % (compared["peer"], 100.0 / compared["peer"]))
            print()
            rows = [[label] + cells(compared["chain"].get(name)) +
                    ["%.2f" % compared["ratio"][name] if name in compared["ratio"] else "n/a"]
                    for label, name in PEER_SETTINGS]
            print_table(["setting", "real-time factor", "% of one core", "times the peer's time"], rows)

    print()
    print("The processor's whole block road around the chain (input guard, conversions to and from")
    print("double, spectrum feed), stereo 48 kHz with a stereo side-chain, 512-sample blocks, x1")
    print()
    rows = [[label] + figure_cells(name, factors, old_factors) for label, name in PROCESSOR_ROAD]
    print_table(["settings"] + figure_header("real-time factor", old_factors), rows)

    print()
    print("Each module alone, switched on and settled, stereo 48 kHz, 512-sample blocks")
    print("(saturation runs at the oversampled rate in the chain: its cost grows with the factor)")
    print()
    rows = [[label] + figure_cells(name, factors, old_factors) for label, name in MODULES]
    print_table(["module"] + figure_header("real-time factor", old_factors), rows)

    print()
    print("Whole chain with every module on, x1, stereo 48 kHz, by block size")
    print("(the cost per sample should not depend on the block size)")
    print()
    rows = [[str(size)] + figure_cells("engineEverythingOnBlockSize/%d" % size, factors, old_factors)
            for size in BLOCK_SIZES]
    print_table(["block size"] + figure_header("real-time factor", old_factors), rows)

    print()
    print("Editor paints into an image, message thread (milliseconds per paint)")
    print()
    rows = [[label] + paint_cells(name, paints, old_paints) for label, name in EDITOR_PAINTS]
    print_table(["paint"] + (["ms (old)", "ms (new)"] if old_paints is not None else ["ms"]), rows)

    # Opening the editor and dragging its corner: a program of its own, each case in a fresh process.
    editor_bench = os.path.join(os.path.dirname(args.bench), "vornalt_editor_bench")
    if not args.no_editor and os.access(editor_bench, os.X_OK):
        print()
        sys.stdout.flush()
        subprocess.run([editor_bench], check=True)

    missing = [name for name in all_names if name not in results]
    if missing:
        print()
        print("not found in this build: " + ", ".join(missing))

    memory_bench = os.path.join(os.path.dirname(args.bench), "vornalt_memory_bench")
    if not args.no_memory and os.access(memory_bench, os.X_OK):
        print()
        sys.stdout.flush()
        subprocess.run([memory_bench], check=True)


if __name__ == "__main__":
    main()
