#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace quorin
{
// The editor's content is laid out once at this size; the window scales it as a whole.
inline constexpr int editorDesignWidth = 525;
inline constexpr int editorDesignHeight = 547;

// Where everything of the editor sits, for a content size of width x height. Five bands from top to
// bottom: a header that only the background art fills, the equaliser panel, the mid bar (two rows
// of module cells), the tab panels and the preset bar. The background art is painted from the same
// boxes, so the two line up.
struct EditorLayout
{
    enum Band
    {
        header,
        equaliser,
        midBar,
        tabPanels,
        presetBar,
        numBands
    };

    // The preset bar's buttons, indexed by their kind.
    enum PresetButton
    {
        previousPreset,
        nextPreset,
        loadPreset,
        savePreset,
        numPresetButtons
    };

    static EditorLayout compute(int width, int height);

    std::array<juce::Rectangle<int>, numBands> bands;

    juce::Rectangle<int> equaliserPanel;
    juce::Rectangle<int> tabPanel;
    juce::Rectangle<int> presetLabel;
    std::array<juce::Rectangle<int>, numPresetButtons> presetButtons;
    // A notice about a preset that could not be read or written: just above the preset bar, as
    // wide as the box the name sits in.
    juce::Rectangle<int> presetNotice;

    // Mid-bar controls by their element index in the mid-bar parameter set: knobs wow, shake, hiss,
    // squeal, harm, magnet, resonator, phase; cells doubler, detune, side-chain detune, side-chain;
    // and the oversampling choice.
    std::array<juce::Rectangle<int>, 8> midBarKnobs;
    std::array<juce::Rectangle<int>, 4> midBarCells;
    juce::Rectangle<int> oversamplingBox;
};
} // namespace quorin
