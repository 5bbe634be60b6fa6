#include "editor/EditorLayout.h"

#include "editor/MidBarPositions.h"

#include <algorithm>

namespace quorin
{
namespace
{
using namespace mid_bar;

// Proportions are single-precision products truncated toward zero.
int proportion(int length, float factor)
{
    return static_cast<int>(static_cast<float>(length) * factor);
}

// The strip less `amount` pixels on its right; never narrower than 0.
juce::Rectangle<int> trimmedRight(juce::Rectangle<int> strip, int amount)
{
    return strip.withWidth(std::max(0, strip.getWidth() - amount));
}

void layOutPresetBar(EditorLayout& layout, juce::Rectangle<int> bar)
{
    layout.presetLabel = bar;
    layout.presetNotice = bar.reduced(54, 0).withHeight(40).withBottomY(bar.getY() - 4);

    auto row = bar;
    row.removeFromTop(10);
    row = row.removeFromTop(15).translated(0, -2);
    row = row.withX(bar.getX() + 8).withWidth(std::max(0, bar.getWidth() - 16));

    layout.presetButtons[EditorLayout::previousPreset] = row.removeFromLeft(15);
    layout.presetButtons[EditorLayout::nextPreset] = row.removeFromLeft(15);
    layout.presetButtons[EditorLayout::savePreset] = row.removeFromRight(15);
    row.removeFromRight(7);
    layout.presetButtons[EditorLayout::loadPreset] = row.removeFromRight(15).translated(0, 1);
}

void layOutMidBar(EditorLayout& layout, juce::Rectangle<int> bar)
{
    bar.removeFromBottom(2);
    auto top = bar.removeFromTop(proportion(bar.getHeight(), 0.5f));
    top.removeFromBottom(2);
    auto bottom = bar;

    const int width = layout.bands[EditorLayout::midBar].getWidth();
    const int cell = proportion(width, 1.0f / 6.0f);
    // Below about 60 pixels of width this would turn negative; a cell is never narrower than 0.
    const int shortCell = std::max(0, static_cast<int>(static_cast<float>(width - 4 * cell - 41) * 0.5f + 10.0f));

    // Top row: harm, wow, shake, hiss, squeal, then the doubler cell up to the right end.
    for (int knob : {harmKnob, wowKnob, shakeKnob, hissKnob, squealKnob})
        layout.midBarKnobs[static_cast<size_t>(knob)] = trimmedRight(top.removeFromLeft(cell), 2);
    layout.midBarCells[doublerCell] = top.removeFromLeft(cell).getUnion(top);

    // Bottom row: detune, side-chain detune, magnet, resonator, phase, side-chain, then the
    // oversampling choice up to the right end.
    layout.midBarCells[detuneCell] = trimmedRight(bottom.removeFromLeft(cell + 5), 1);
    layout.midBarCells[sidechainDetuneCell] = trimmedRight(bottom.removeFromLeft(36), 2);
    for (int knob : {magnetKnob, resonatorKnob, phaseKnob})
        layout.midBarKnobs[static_cast<size_t>(knob)] = trimmedRight(bottom.removeFromLeft(cell), 2);
    layout.midBarCells[sidechainCell] = trimmedRight(bottom.removeFromLeft(shortCell), 2);
    layout.oversamplingBox = bottom.removeFromLeft(shortCell).getUnion(bottom);
}
} // namespace

EditorLayout EditorLayout::compute(int width, int height)
{
    EditorLayout layout;

    // Every band's height comes from the full height; a band gets no more than is left.
    const int heights[numBands] = {
        proportion(height, 0.0963f) + 1, proportion(height, 0.369f) + 2, 91,
        proportion(height, 0.3015f) + 5, proportion(height, 0.09f),
    };

    juce::Rectangle<int> area(0, 0, width, height);
    for (int band = 0; band < numBands; ++band)
        layout.bands[static_cast<size_t>(band)] = area.removeFromTop(heights[band]);

    layout.equaliserPanel = layout.bands[equaliser];
    layout.tabPanel = layout.bands[tabPanels];
    layOutPresetBar(layout, layout.bands[presetBar]);
    layOutMidBar(layout, layout.bands[midBar]);
    return layout;
}
} // namespace quorin
