#pragma once

// Where the mid bar's controls sit in the lists its builder makes from the mid-bar group: the
// editor lays them out, wires their tabs and their side-chain links by these.
namespace quorin::mid_bar
{
// The knobs, by their position among the mid bar's sliders.
enum Knob : int
{
    wowKnob = 0,
    shakeKnob,
    hissKnob,
    squealKnob,
    harmKnob,
    magnetKnob,
    resonatorKnob,
    phaseKnob
};

// The module cells, by their position among the mid bar's buttons.
enum Cell : int
{
    doublerCell = 0,
    detuneCell,
    sidechainDetuneCell,
    sidechainCell
};
} // namespace quorin::mid_bar
