/*
 * Checks the rectangles that EditorLayout::compute returns for a given editor width and height. It
 * covers every band and control at the design size of 525 by 547 and at twice that size, and it
 * checks that sizes too small for the bands give empty boxes rather than negative ones. Each case
 * is a list of named pairs of actual and expected rectangles, checked by expectBoxes, so a failure
 * names the box and prints the rectangle it got.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using quorin::EditorLayout;
using Box = juce::Rectangle<int>;

// One box under test: name only labels a failure, actual is what compute gave and expected is the
// rectangle it must equal.
struct NamedBox
{
    const char* name;
    Box actual;
    Box expected;
};

// Uses EXPECT rather than ASSERT, so a single run reports every wrong box of a case, not only the
// first.
void expectBoxes(std::initializer_list<NamedBox> boxes)
{
    for (const auto& box : boxes)
        EXPECT_EQ(box.actual, box.expected) << box.name << ": " << box.actual.toString();
}

// At the design size the five bands stack with no gap: 53 + 203 + 91 + 169 + 31 = 547. In the mid
// bar's first row the knobs sit 87 apart and are each 85 wide, and the doubler cell takes the
// remaining 90 (435 to 525). Array order is not screen order: knob 4 (harm) comes first on screen.
TEST(EditorLayout, EveryBoxAtTheDesignSize)
{
    const auto layout = EditorLayout::compute(525, 547);

    expectBoxes({
        {"header band", layout.bands[EditorLayout::header], {0, 0, 525, 53}},
        {"equaliser band", layout.bands[EditorLayout::equaliser], {0, 53, 525, 203}},
        {"mid-bar band", layout.bands[EditorLayout::midBar], {0, 256, 525, 91}},
        {"tab band", layout.bands[EditorLayout::tabPanels], {0, 347, 525, 169}},
        {"preset band", layout.bands[EditorLayout::presetBar], {0, 516, 525, 31}},

        {"harm", layout.midBarKnobs[4], {0, 256, 85, 42}},
        {"wow", layout.midBarKnobs[0], {87, 256, 85, 42}},
        {"shake", layout.midBarKnobs[1], {174, 256, 85, 42}},
        {"hiss", layout.midBarKnobs[2], {261, 256, 85, 42}},
        {"squeal", layout.midBarKnobs[3], {348, 256, 85, 42}},
        {"doubler", layout.midBarCells[0], {435, 256, 90, 42}},
        {"detune", layout.midBarCells[1], {0, 300, 91, 45}},
        {"side-chain detune", layout.midBarCells[2], {92, 300, 34, 45}},
        {"magnet", layout.midBarKnobs[5], {128, 300, 85, 45}},
        {"resonator", layout.midBarKnobs[6], {215, 300, 85, 45}},
        {"phase", layout.midBarKnobs[7], {302, 300, 85, 45}},
        {"side-chain", layout.midBarCells[3], {389, 300, 76, 45}},
        {"oversampling", layout.oversamplingBox, {467, 300, 58, 45}},

        {"preset label", layout.presetLabel, {0, 516, 525, 31}},
        {"previous", layout.presetButtons[EditorLayout::previousPreset], {8, 524, 15, 15}},
        {"next", layout.presetButtons[EditorLayout::nextPreset], {23, 524, 15, 15}},
        {"save", layout.presetButtons[EditorLayout::savePreset], {502, 524, 15, 15}},
        {"load", layout.presetButtons[EditorLayout::loadPreset], {480, 525, 15, 15}},
        {"preset notice", layout.presetNotice, {54, 472, 417, 40}},

        {"equaliser panel", layout.equaliserPanel, {0, 53, 525, 203}},
        {"tab panel", layout.tabPanel, {0, 347, 525, 169}},
    });
}

// The preset buttons keep their 15 by 15 size, and save and load stay pinned to the right edge.
// Save sits at 1050 - 23 = 1027, as it sat at 525 - 23 = 502, and load sits at 1050 - 45 = 1005,
// as at 480.
TEST(EditorLayout, EveryBoxAtTwiceTheDesignSize)
{
    const auto layout = EditorLayout::compute(1050, 1094);

    // The bands take 1034 of 1094 pixels; the 60 below the preset bar stay empty.
    expectBoxes({
        {"header band", layout.bands[EditorLayout::header], {0, 0, 1050, 106}},
        {"equaliser band", layout.bands[EditorLayout::equaliser], {0, 106, 1050, 405}},
        {"mid-bar band", layout.bands[EditorLayout::midBar], {0, 511, 1050, 91}},
        {"tab band", layout.bands[EditorLayout::tabPanels], {0, 602, 1050, 334}},
        {"preset band", layout.bands[EditorLayout::presetBar], {0, 936, 1050, 98}},

        // Slices of 175, knobs trimmed to 173; the mid bar keeps its fixed height.
        {"harm", layout.midBarKnobs[4], {0, 511, 173, 42}},
        {"wow", layout.midBarKnobs[0], {175, 511, 173, 42}},
        {"shake", layout.midBarKnobs[1], {350, 511, 173, 42}},
        {"hiss", layout.midBarKnobs[2], {525, 511, 173, 42}},
        {"squeal", layout.midBarKnobs[3], {700, 511, 173, 42}},
        {"doubler", layout.midBarCells[0], {875, 511, 175, 42}},
        {"detune", layout.midBarCells[1], {0, 555, 179, 45}},
        {"side-chain detune", layout.midBarCells[2], {180, 555, 34, 45}},
        {"magnet", layout.midBarKnobs[5], {216, 555, 173, 45}},
        {"resonator", layout.midBarKnobs[6], {391, 555, 173, 45}},
        {"phase", layout.midBarKnobs[7], {566, 555, 173, 45}},
        {"side-chain", layout.midBarCells[3], {741, 555, 162, 45}},
        {"oversampling", layout.oversamplingBox, {905, 555, 145, 45}},

        {"preset label", layout.presetLabel, {0, 936, 1050, 98}},
        {"previous", layout.presetButtons[EditorLayout::previousPreset], {8, 944, 15, 15}},
        {"next", layout.presetButtons[EditorLayout::nextPreset], {23, 944, 15, 15}},
        {"save", layout.presetButtons[EditorLayout::savePreset], {1027, 944, 15, 15}},
        {"load", layout.presetButtons[EditorLayout::loadPreset], {1005, 945, 15, 15}},

        {"equaliser panel", layout.equaliserPanel, {0, 106, 1050, 405}},
        {"tab panel", layout.tabPanel, {0, 602, 1050, 334}},
    });
}

// At 300 high the mid bar still keeps its 91 pixels. The header, equaliser and tab bands shrink
// around it to 29 + 112 + 91 + 68 = 300, leaving the preset band with zero height at the bottom
// edge.
TEST(EditorLayout, TooSmallASizeGivesEmptyBoxesNeverNegativeOnes)
{
    const auto low = EditorLayout::compute(525, 300);
    // The preset buttons keep their x and width when the band has no height; only their height
    // drops to 0.
    expectBoxes({
        {"header band", low.bands[EditorLayout::header], {0, 0, 525, 29}},
        {"equaliser band", low.bands[EditorLayout::equaliser], {0, 29, 525, 112}},
        {"mid-bar band", low.bands[EditorLayout::midBar], {0, 141, 525, 91}},
        {"tab band", low.bands[EditorLayout::tabPanels], {0, 232, 525, 68}},
        {"preset band", low.bands[EditorLayout::presetBar], {0, 300, 525, 0}},
        {"preset label", low.presetLabel, {0, 300, 525, 0}},
        {"previous", low.presetButtons[EditorLayout::previousPreset], {8, 298, 15, 0}},
        {"load", low.presetButtons[EditorLayout::loadPreset], {480, 299, 15, 0}},
    });

    // Zero, 10 by 10, and the full design height at only 30 wide, which is narrower than one
    // 87-pixel mid-bar slice.
    for (const auto& size : {juce::Point<int>(0, 0), juce::Point<int>(10, 10), juce::Point<int>(30, 547)})
    {
        const auto tiny = EditorLayout::compute(size.x, size.y);
        // Gathers the bands, knobs, cells, preset buttons and oversampling box into one list. Only
        // their sizes are checked, not where they sit.
        std::vector<Box> boxes(tiny.bands.begin(), tiny.bands.end());
        boxes.insert(boxes.end(), tiny.midBarKnobs.begin(), tiny.midBarKnobs.end());
        boxes.insert(boxes.end(), tiny.midBarCells.begin(), tiny.midBarCells.end());
        boxes.insert(boxes.end(), tiny.presetButtons.begin(), tiny.presetButtons.end());
        boxes.push_back(tiny.oversamplingBox);
        for (const auto& box : boxes)
            EXPECT_TRUE(box.getWidth() >= 0 && box.getHeight() >= 0) << size.toString() << ": " << box.toString();
    }
}
} // namespace
