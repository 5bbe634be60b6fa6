/*
 * Drives the equaliser graph of a headless panel through the fixture's mouse helpers and host-side
 * parameter writes, then checks dots, parameter values, host gesture records, curve arrays and
 * painted pixels. Each case starts from the fixture's fresh 525 by 230 panel, so default
 * frequencies, 0 dB gains and an empty selection hold at the start. settle() follows every host or
 * selection change, because dots, curves and offsets only catch up once posted messages are
 * delivered. Most pixel numbers below come from that size: the graph area runs from x 7 to 518 and
 * from y 9 to 203.
 */
#include "gui/ComponentProperties.h"
#include "gui/node_graph/FilterInfo.h"
#include "gui/node_graph/NodeGraphFixture.h"

#include <cmath>

namespace
{
using namespace quorin::node_graph;

// Adds two short readers to NodeGraphFixture; every case here uses the fixture's panel, processor
// and helpers unchanged.
class EqualizerComponentTest : public test::NodeGraphFixture
{
protected:
    // The rectangle that curves and dots are mapped into, in the graph's own coordinates.
    juce::Rectangle<float> area() { return graph().mGraphArea; }
    // The parameter's 0 to 1 value, used where the plain value at the end of a range carries float
    // error, as at 20 kHz.
    float normalised(const juce::String& id) { return parameter(id).getValue(); }
};
} // namespace

TEST_F(EqualizerComponentTest, GraphAreaAndGridFollowTheSize)
{
    // The graph sits under a 17 pixel strip of the panel and keeps its full width, giving 0, 17,
    // 525, 213.
    EXPECT_EQ(graph().getBounds(), juce::Rectangle<int>(0, 17, panelWidth, panelHeight - 17));
    // Insets of 7 on each side, 9 at the top and 19 at the bottom give 7, 9, 511, 194.
    EXPECT_EQ(area(), juce::Rectangle<float>(7.0f, 9.0f, panelWidth - 14.0f, panelHeight - 17.0f - 19.0f));
    // One curve point per pixel column of the area: 525 - 14 = 511.
    EXPECT_EQ(graph().mNumPoints, panelWidth - 14);
    ASSERT_EQ(graph().mFrequencies.size(), graph().mNumPoints);
    // The points span 20 Hz to 20 kHz; the last is computed, so it is only checked as near 20000.
    EXPECT_EQ(graph().mFrequencies.getFirst(), 20.0f);
    EXPECT_NEAR(graph().mFrequencies.getLast(), 20000.0f, 0.01f);
    // Each node's own curve has one value per point, so it lines up with mFrequencies index for
    // index.
    for (const auto& magnitudes : graph().mNodeMagnitudes)
        EXPECT_EQ(magnitudes.size(), graph().mNumPoints);

    // The dots stand at their nodes' default frequencies and 0 dB.
    for (int node = 0; node < numNodes; ++node)
    {
        // The expectations below round x to the nearest pixel but truncate y.
        EXPECT_EQ(dot(node).getWidth(), 16);
        EXPECT_EQ(centreOf(node).x, juce::roundToInt(graph().getXForFrequency(sDefaultFreqValues[node])));
        EXPECT_EQ(centreOf(node).y, static_cast<int>(graph().getYForGain(0.0f)));
    }
}

TEST_F(EqualizerComponentTest, ASingleDraggedNodeReachesTheEndsOfBothRangesAtTheEdges)
{
    // The pointer is far left of the area, so the frequency clamps to 20 Hz and the dot's centre
    // to the area's left edge at x 7.
    dragDot(3, {{-50.0f, 100.0f}});
    EXPECT_EQ(valueOf("filterFreq3"), 20.0f);
    EXPECT_EQ(centreOf(3).x, 7);

    // The drag takes two steps, the second well past the right edge at 518; the normalised value
    // shows the top of the range is reached exactly.
    dragDot(3, {{300.0f, 100.0f}, {900.0f, 100.0f}});
    EXPECT_EQ(normalised("filterFreq3"), 1.0f);
    EXPECT_NEAR(valueOf("filterFreq3"), 20000.0f, 0.01f);
    EXPECT_EQ(centreOf(3).x, 518);

    // A y of -40 lies above the area, so the gain clamps to +24 dB and the centre to the top at y
    // 9.
    dragDot(3, {{400.0f, -40.0f}});
    EXPECT_EQ(valueOf("filterGain3"), 24.0f);
    EXPECT_EQ(centreOf(3).y, 9);

    // A y of 500 lies below, giving -24 dB at y 203, the bottom of the area (9 + 194).
    dragDot(3, {{400.0f, 500.0f}});
    EXPECT_EQ(valueOf("filterGain3"), -24.0f);
    EXPECT_EQ(centreOf(3).y, 203);

    // The other nodes stayed where they were.
    EXPECT_EQ(valueOf("filterFreq2"), 350.0f);
    EXPECT_EQ(valueOf("filterGain2"), 0.0f);
}

TEST_F(EqualizerComponentTest, DraggingFollowsThePointerFromWhereTheDotWasGrabbed)
{
    // The grab point is 3 right of and 2 above the centre; the drag event carries it as its
    // mouse-down point, so the dot has to keep that offset.
    const auto start = centreOf(2).toFloat();
    const auto grabbed = start.translated(3.0f, -2.0f);
    dot(2).mouseDown(eventOnDot(2, grabbed, {test::leftButtonHeld(), 1, false, grabbed}));
    dot(2).mouseDrag(eventOnDot(2, grabbed.translated(40.0f, 20.0f), {test::leftButtonHeld(), 1, true, grabbed}));
    releaseDot(2);
    settle();

    // The pointer moved 40, 20 from the grab point, so the centre moves by exactly that rather
    // than jumping to the pointer.
    EXPECT_EQ(centreOf(2), (start + juce::Point<float>(40.0f, 20.0f)).toInt());
}

TEST_F(EqualizerComponentTest, AGroupDragStopsAtAnEdgeWithTheDistancesKept)
{
    // Node 2 is lifted 6 dB first, so the two nodes differ in height and one of them reaches the
    // top before the other.
    hostSets("filterGain2", 6.0f);
    settle();
    select({2, 4});
    // The pixel offset between the two dots, which every group drag must leave unchanged.
    const auto distance = centreOf(4) - centreOf(2);

    // To the right: node 4 reaches 20 kHz first and stops the group there.
    dragDot(2, {{480.0f, 80.0f}});
    // The drag is on node 2's dot, yet node 4 lies further right and hits 20 kHz, so node 2 stops
    // short of the edge by the same distance.
    EXPECT_EQ(normalised("filterFreq4"), 1.0f);
    EXPECT_EQ(centreOf(4).x, 518);
    EXPECT_EQ(centreOf(4) - centreOf(2), distance);

    // Upwards: node 2, 6 dB above node 4, reaches the top first.
    dragDot(4, {{400.0f, -100.0f}});
    // Node 2 stops at +24 dB while node 4 lands about 6 dB lower, near 18 dB.
    EXPECT_EQ(valueOf("filterGain2"), 24.0f);
    EXPECT_NEAR(valueOf("filterGain4"), 18.0f, 0.3f);
    EXPECT_EQ(centreOf(4) - centreOf(2), distance);
    // Both drags leave the group selected.
    EXPECT_TRUE(isSelected(2) && isSelected(4));
}

TEST_F(EqualizerComponentTest, DraggingWrapsTheChangesInOneGesturePerParameter)
{
    // Both nodes move together, so four parameters each get a gesture.
    select({1, 3});
    // Records begin, value and end events per parameter from here on.
    test::HostRecorder host(processor);
    dragDot(1, {{200.0f, 60.0f}, {220.0f, 70.0f}});

    // Each record has to open with begin and carry values. The first "end" found must be the last
    // three characters, so no gesture closed and reopened during the drag.
    for (const auto* id : {"filterFreq1", "filterGain1", "filterFreq3", "filterGain3"})
    {
        const auto events = host.of(id);
        EXPECT_TRUE(events.startsWith("begin value")) << id << ": " << events;
        EXPECT_TRUE(events.endsWith("value end")) << id << ": " << events;
        EXPECT_EQ(events.indexOf("end"), events.length() - 3) << id << ": " << events;
    }
}

// Should the selection change during a press (a session restored meanwhile), the release still
// closes exactly the gestures the press opened.
TEST_F(EqualizerComponentTest, AReleaseClosesTheGesturesItsPressOpened)
{
    test::HostRecorder host(processor);
    // The press on unselected dot 1 selects it and opens its gestures; the selection then moves to
    // node 2 before the release.
    pressDot(1);
    select({2});
    releaseDot(1);
    settle();

    // No drag happened, so node 1 gets begin and end with no value between them, and node 2,
    // selected only after the press, gets nothing.
    EXPECT_EQ(host.of("filterFreq1"), "begin end");
    EXPECT_EQ(host.of("filterGain1"), "begin end");
    EXPECT_EQ(host.of("filterFreq2"), "");
}

TEST_F(EqualizerComponentTest, PressingTheBackgroundClearsTheSelectionAndSolo)
{
    // Selection and solo are both on before the click, so the click has to clear both.
    select({2});
    nodes().soloNode = true;
    settle();

    // The point 250, 30 is on no dot, since the default dots sit on the 0 dB line lower in the
    // area.
    clickBackground({250.0f, 30.0f});
    EXPECT_EQ(nodes().selection.getNumSelected(), 0);
    EXPECT_FALSE(solo());
}

TEST_F(EqualizerComponentTest, ALassoSelectsTheDotsInsideIt)
{
    const auto c2 = centreOf(2).toFloat();
    const auto c3 = centreOf(3).toFloat();
    // The box runs from 4 pixels left of dot 2 to 4 pixels right of dot 3, and 20 above and below
    // them; the checks expect it to hold those two centres and no other.
    lasso(c2.translated(-4.0f, -20.0f), c3.translated(4.0f, 20.0f));

    for (int node = 0; node < numNodes; ++node)
        EXPECT_EQ(isSelected(node), node == 2 || node == 3) << node;
    // The dots' own mSelected flags follow the selection set as well.
    EXPECT_TRUE(dot(2).mSelected && dot(3).mSelected && !dot(4).mSelected);
    EXPECT_EQ(graph().mReferenceNode, 3); // the highest selected

    // A dot's centre must lie inside: a lasso that only touches its edge leaves it out.
    lasso(c2.translated(-20.0f, -20.0f), c2.translated(-1.0f, 20.0f));
    // This box ends 1 pixel left of dot 2's centre, so it covers the dot's left half but not its
    // centre.
    EXPECT_EQ(nodes().selection.getNumSelected(), 0);
}

TEST_F(EqualizerComponentTest, ShiftClickTogglesAndAddingEndsSolo)
{
    // A plain click on an unselected dot selects it.
    clickDot(1);
    EXPECT_TRUE(isSelected(1));
    nodes().soloNode = true;
    settle();

    // Adding a node makes a group: solo ends.
    clickDot(4, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(isSelected(1) && isSelected(4));
    EXPECT_FALSE(solo());

    // Removing one leaves solo as it is.
    nodes().soloNode = true;
    settle();
    // A shift-click on a selected dot removes it; with one node left, solo stays on.
    clickDot(4, juce::ModifierKeys::shiftModifier);
    EXPECT_TRUE(isSelected(1));
    EXPECT_FALSE(isSelected(4));
    EXPECT_TRUE(solo());
}

TEST_F(EqualizerComponentTest, ShiftPressOnASelectedDotDeselectsItAndTheDragMovesNothing)
{
    select({2, 3});
    const auto before = valueOf("filterFreq3");
    // A shift-press on dot 3, already selected, deselects it at once, and the drag that follows
    // must leave node 3's frequency where it was.
    pressDot(3, juce::ModifierKeys::shiftModifier);
    dot(3).mouseDrag(
        eventOnDot(3, {450.0f, 40.0f}, {test::leftButtonHeld(juce::ModifierKeys::shiftModifier), 1, true}));
    releaseDot(3);
    settle();

    EXPECT_FALSE(isSelected(3));
    EXPECT_TRUE(isSelected(2));
    EXPECT_EQ(valueOf("filterFreq3"), before);
}

TEST_F(EqualizerComponentTest, APlainClickOnAGroupMemberKeepsTheGroup)
{
    select({0, 2, 5});
    // Node 2 is already in the group, so a plain click on it leaves all three selected.
    clickDot(2);
    EXPECT_EQ(nodes().selection.getNumSelected(), 3);

    // ... while a plain click on another dot selects that dot alone.
    clickDot(4);
    EXPECT_EQ(nodes().selection.getNumSelected(), 1);
    EXPECT_TRUE(isSelected(4));
}

TEST_F(EqualizerComponentTest, DoubleClickResetsEverySelectedNode)
{
    // Nodes 1, 3 and 4 are moved away from their defaults in every parameter a reset touches; only
    // 1 and 3 are selected afterwards.
    for (const auto node : {1, 3, 4})
    {
        const juce::String i(node);
        hostSets("filterFreq" + i, 5000.0f);
        hostSets("filterGain" + i, -7.0f);
        hostSets("filterQual" + i, 3.0f);
        hostSets("filterType" + i, 0.0f);
        hostSets("^filterBypass" + i, 1.0f);
        hostSets("pull" + i, 0.25f);
    }
    select({1, 3});

    test::HostRecorder host(processor);
    // Double-clicking dot 3 resets node 1 as well, since both are selected; node 4 serves as the
    // control.
    doubleClickDot(3);

    for (const auto node : {1, 3})
    {
        const juce::String i(node);
        EXPECT_NEAR(valueOf("filterFreq" + i), sDefaultFreqValues[node], 0.01f);
        EXPECT_EQ(valueOf("filterGain" + i), 0.0f);
        EXPECT_FLOAT_EQ(valueOf("filterQual" + i), 0.71f); // 0.707 on the parameter's 0.01 grid
        // Type 2 is PEAK, the type the reset sets.
        EXPECT_EQ(valueOf("filterType" + i), 2.0f);
        EXPECT_EQ(valueOf("^filterBypass" + i), 0.0f);
        EXPECT_EQ(valueOf("pull" + i), 1.0f);
        // Each reset is an edit inside a gesture, held open for the host to record it.
        EXPECT_EQ(host.of("filterGain" + i), "begin value");
    }
    // Node 4 was not selected, so it keeps 5 kHz.
    EXPECT_NEAR(valueOf("filterFreq4"), 5000.0f, 0.01f);

    // A double-click on the background does nothing.
    graph().mouseDoubleClick(test::makeMouseEvent(graph(), {300.0f, 20.0f}, {{}, 2}));
    settle();
    EXPECT_NEAR(valueOf("filterFreq4"), 5000.0f, 0.01f);
}

TEST_F(EqualizerComponentTest, WheelStepsQualityByATenthPerFifteenHundredthsOfTravel)
{
    // Node 5 starts 0.05 below the 5.0 the checks further down treat as its top.
    hostSets("filterQual2", 1.0f);
    hostSets("filterQual5", 4.95f);
    settle();

    // A wheel over an unselected dot first selects it alone.
    select({0});
    // This turn selects node 2 alone and changes nothing, yet its 0.1 of travel is kept toward the
    // next step.
    wheelOnDot(2, 0.1f);
    EXPECT_TRUE(isSelected(2));
    EXPECT_FALSE(isSelected(0));
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.0f);

    test::HostRecorder host(processor);
    wheelOnDot(2, 0.1f); // 0.2 in all: one step, 0.05 left over
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.1f);
    EXPECT_EQ(host.of("filterQual2"), "begin value"); // open while the wheel turns

    wheelOnDot(2, 0.1f); // 0.15: not past the threshold
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.1f);
    // The travel is now 0.17, which passes 0.15, so quality takes one more step, to 1.2.
    wheelOnDot(2, 0.02f);
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.2f);

    // Every selected node steps, each within its range; downwards for negative travel.
    select({2, 5});
    wheelOnDot(5, 0.31f); // two steps
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.4f);
    // Adding 0.2 to 4.95 would pass the top, so node 5 stops at 5.0 while node 2 takes both steps.
    EXPECT_FLOAT_EQ(valueOf("filterQual5"), 5.0f);
    // Negative travel past two thresholds gives two steps down: 1.4 to 1.2 and 5.0 to 4.8.
    wheelOnDot(5, -0.34f);
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.2f);
    EXPECT_FLOAT_EQ(valueOf("filterQual5"), 4.8f);
}

TEST_F(EqualizerComponentTest, AHostChangeMovesOnlyItsOwnDot)
{
    // Every dot's centre and curve are saved, so the other nodes can be compared exactly after
    // node 2 changes.
    std::array<juce::Point<int>, numNodes> before;
    std::array<juce::Array<float>, numNodes> curves;
    for (int node = 0; node < numNodes; ++node)
    {
        before[static_cast<size_t>(node)] = centreOf(node);
        curves[static_cast<size_t>(node)] = graph().mNodeMagnitudes[node];
    }

    hostSets("filterGain2", 9.0f);
    hostSets("filterFreq2", 1000.0f);
    settle();

    for (int node = 0; node < numNodes; ++node)
    {
        if (node == 2)
            continue;
        EXPECT_EQ(centreOf(node), before[static_cast<size_t>(node)]) << node;
        EXPECT_EQ(graph().mNodeMagnitudes[node], curves[static_cast<size_t>(node)]) << node;
    }
    // Node 2's dot lands on 1 kHz and 9 dB, both rounded to pixels.
    EXPECT_EQ(centreOf(2), juce::Point<int>(juce::roundToInt(graph().getXForFrequency(1000.0f)),
                                            juce::roundToInt(graph().getYForGain(9.0f))));

    // Node 2's curve and the total were recomputed: a 9 dB peak at 1 kHz.
    const auto peakIndex = graph().mFrequencies.indexOf(
        *std::min_element(graph().mFrequencies.begin(), graph().mFrequencies.end(),
                          [](float a, float b) { return std::abs(a - 1000.0f) < std::abs(b - 1000.0f); }));
    // At the point nearest 1 kHz, node 2's curve and the total both read 9 dB; every other node is
    // flat at 0 dB, so the total equals node 2's curve there.
    EXPECT_NEAR(graph().mNodeMagnitudes[2][peakIndex], 9.0f, 0.1f);
    EXPECT_NEAR(graph().mTotalMagnitudes[peakIndex], 9.0f, 0.1f);

    // A frequency change alone leaves the dot's height.
    hostSets("filterFreq2", 200.0f);
    settle();
    // The gain is still 9 dB, so y does not change.
    EXPECT_EQ(centreOf(2).y, juce::roundToInt(graph().getYForGain(9.0f)));
}

TEST_F(EqualizerComponentTest, ABypassedNodeIsAFlatCurveOutsideBothSumsAndARing)
{
    // A 12 dB boost on node 1 gives a total to compare against once bypass is toggled back off.
    hostSets("filterGain1", 12.0f);
    settle();
    const auto withNode = graph().mTotalMagnitudes;

    hostSets("^filterBypass1", 1.0f);
    settle();
    EXPECT_TRUE(dot(1).mBypassed);
    for (int point = 0; point < graph().mNumPoints; ++point)
    {
        // With every other gain at 0 dB, the bypassed node leaves its own curve, the total and the
        // pull sum at exactly zero.
        ASSERT_EQ(graph().mNodeMagnitudes[1][point], 0.0f);
        ASSERT_EQ(graph().mTotalMagnitudes[point], 0.0f);
        ASSERT_EQ(graph().mPullMagnitudes[point], 0.0f);
    }

    hostSets("^filterBypass1", 0.0f);
    settle();
    EXPECT_FALSE(dot(1).mBypassed);
    // Un-bypassing restores the total bit for bit.
    EXPECT_EQ(graph().mTotalMagnitudes, withNode);
}

TEST_F(EqualizerComponentTest, PullAreaHoldsWhatThePullLeavesOfShelvesAndPeaks)
{
    // Three non-flat nodes of different types, with the global pull at 0 so that nothing is taken
    // away.
    hostSets("filterGain0", 6.0f);
    hostSets("filterType0", 0.0f); // LP
    hostSets("filterGain2", -8.0f);
    hostSets("filterType2", 1.0f); // LO SHELF
    hostSets("filterGain4", 5.0f); // PEAK
    hostSets("pull", 0.0f);
    settle();

    const auto& g = graph();
    // Every 17th of the 511 points is sampled.
    for (int point = 0; point < g.mNumPoints; point += 17)
    {
        // The LP node 0 counts toward the total but not the pull sum; the shelf and the peak count
        // toward both.
        EXPECT_NEAR(g.mPullMagnitudes[point], g.mNodeMagnitudes[2][point] + g.mNodeMagnitudes[4][point], 1.0e-5f);
        EXPECT_NEAR(g.mTotalMagnitudes[point],
                    g.mNodeMagnitudes[0][point] + g.mNodeMagnitudes[2][point] + g.mNodeMagnitudes[4][point], 1.0e-5f);
    }

    // Global pull and node pull at 1: the peak and the shelf leave nothing.
    hostSets("pull", 1.0f);
    settle();
    // The node pulls are at their default of 1, so a global pull of 1 removes the shelf and the
    // peak completely.
    for (int point = 0; point < g.mNumPoints; point += 17)
        EXPECT_NEAR(g.mPullMagnitudes[point], 0.0f, 1.0e-5f);

    // Half the node pull of the shelf: half its curve remains.
    hostSets("pull2", 0.5f);
    settle();
    for (int point = 0; point < g.mNumPoints; point += 17)
        EXPECT_NEAR(g.mPullMagnitudes[point], 0.5f * g.mNodeMagnitudes[2][point], 1.0e-5f);
}

TEST_F(EqualizerComponentTest, CurvesBeforePreparationUseANominalRate)
{
    // A fresh processor reports a rate of 0, since it was never prepared.
    ASSERT_EQ(processor.getSampleRate(), 0.0);
    hostSets("filterGain5", 10.0f);
    hostSets("filterFreq5", 15000.0f);
    settle();

    // Designs the same peak as node 5 at a given rate and gain and reads its decibel response at
    // one frequency.
    const auto expectedAt = [&](double rate, double gain, float frequency)
    {
        FilterInfo filter;
        filter.sampleRate = rate;
        filter.type = peak;
        filter.frequency = nodes().getNodeParameters(5).frequency;
        filter.quality = nodes().getNodeParameters(5).quality;
        filter.gain = gain;
        filter.update();
        return filter.getMagnitudeInDecibels(frequency);
    };

    // The last point, near 20 kHz, is close to 24 kHz, half of 48 kHz, where the sample rate
    // changes the response most.
    const auto last = graph().mNumPoints - 1;
    const auto top = graph().mFrequencies[last];
    for (int point = 0; point < graph().mNumPoints; ++point)
        ASSERT_TRUE(std::isfinite(graph().mTotalMagnitudes[point])) << point;
    // Before preparation, the curve matches a 48 kHz design.
    EXPECT_FLOAT_EQ(graph().mNodeMagnitudes[5][last], expectedAt(48000.0, 10.0, top));

    // Once the host has prepared the processor, the next change draws at its rate.
    processor.setRateAndBufferSizeDetails(96000.0, 512);
    hostSets("filterGain5", 11.0f);
    settle();
    EXPECT_FLOAT_EQ(graph().mNodeMagnitudes[5][last], expectedAt(96000.0, 11.0, top));
    // At that point the two rates differ by more than 0.5 dB, so the check above can tell them
    // apart.
    EXPECT_GT(std::abs(expectedAt(96000.0, 11.0, top) - expectedAt(48000.0, 11.0, top)), 0.5f);
}

TEST_F(EqualizerComponentTest, SoloShadesTheBandOfTheFirstSelectedNode)
{
    // Q 1 at 1 kHz gives a one octave band, from 1000/√2 ≈ 707 Hz to 1000·√2 ≈ 1414 Hz.
    hostSets("filterFreq2", 1000.0f);
    hostSets("filterQual2", 1.0f);
    settle();
    // Node 2 is the first of the two selected, so its band is the one that should be shaded.
    select({2, 4});
    const auto left = graph().getXForFrequency(1000.0f / std::sqrt(2.0f));
    const auto right = graph().getXForFrequency(1000.0f * std::sqrt(2.0f));
    // Row 2 lies above the graph area: only the band draws there, at alpha 0x1C.
    const auto shadedAt = [&](const juce::Image& image, float x) { return image.getPixelAt(juce::roundToInt(x), 2); };
    const auto isShade = [](juce::Colour c) { return std::abs(c.getAlpha() - 0x1C) <= 1 && c.getRed() > 0xF0; };

    // Without solo, the middle of the band on row 2 is transparent.
    EXPECT_EQ(test::paintToImage(graph()).getPixelAt(juce::roundToInt((left + right) / 2), 2).getAlpha(), 0);

    nodes().soloNode = true;
    settle();
    auto image = test::paintToImage(graph());
    EXPECT_TRUE(isShade(shadedAt(image, (left + right) / 2)));
    // Three pixels outside either edge stays transparent, so the shade ends at the band's edges.
    EXPECT_EQ(shadedAt(image, left - 3.0f).getAlpha(), 0);
    EXPECT_EQ(shadedAt(image, right + 3.0f).getAlpha(), 0);

    // A LO SHELF shades from 20 Hz to its upper band edge, a HP from its lower one to 20 kHz.
    hostSets("filterType2", 1.0f);
    settle();
    image = test::paintToImage(graph());
    // Type 1 shades up from the area's left edge and nothing past the upper edge.
    EXPECT_TRUE(isShade(shadedAt(image, area().getX() + 1.0f)));
    EXPECT_EQ(shadedAt(image, right + 3.0f).getAlpha(), 0);

    // Type 4, a HP, shades the other way, up to the area's right edge.
    hostSets("filterType2", 4.0f);
    settle();
    image = test::paintToImage(graph());
    EXPECT_EQ(shadedAt(image, left - 3.0f).getAlpha(), 0);
    EXPECT_TRUE(isShade(shadedAt(image, area().getRight() - 1.0f)));
}

TEST_F(EqualizerComponentTest, HoveredWhileThePointerIsNearTheCurve)
{
    test::paintToImage(graph()); // builds the curve
    const auto zeroY = graph().getYForGain(0.0f);
    const auto hovered = [&] { return static_cast<bool>(graph().getProperties()[quorin::sHoveredIdentifier]); };

    // A point 4 pixels below the flat 0 dB curve counts as near, 7 below does not, and 5 above
    // does.
    graph().mouseMove(test::makeMouseEvent(graph(), {250.0f, zeroY + 4.0f}));
    EXPECT_TRUE(hovered());
    graph().mouseMove(test::makeMouseEvent(graph(), {250.0f, zeroY + 7.0f}));
    EXPECT_FALSE(hovered());
    graph().mouseMove(test::makeMouseEvent(graph(), {250.0f, zeroY - 5.0f}));
    EXPECT_TRUE(hovered());
    // Leaving the graph clears hover, even with the pointer on the curve.
    graph().mouseExit(test::makeMouseEvent(graph(), {250.0f, zeroY}));
    EXPECT_FALSE(hovered());
}

TEST_F(EqualizerComponentTest, SelectionSetsTheReferenceNodeAndItsOffsetsFollowIt)
{
    // The highest selected node, 4, becomes the reference, with its 4 kHz default as the reference
    // frequency.
    select({1, 4});
    EXPECT_EQ(graph().mReferenceNode, 4);
    EXPECT_EQ(graph().mReferenceFrequency, 4000.0f);

    hostSets("filterFreq4", 8000.0f);
    hostSets("filterGain4", -3.0f);
    hostSets("filterQual4", 1.707f);
    hostSets("pull4", 0.75f);
    settle();
    // Offsets are measured from the reference node's values at selection: frequency in octaves
    // (8000/4000 gives 1), gain in dB from 0, quality as 1.707 - 0.707 and pull as 0.75 - 1.
    EXPECT_FLOAT_EQ(graph().mFrequencyOffset, 1.0f);
    EXPECT_FLOAT_EQ(graph().mGainOffset, -3.0f);
    EXPECT_NEAR(graph().mQualityOffset, 1.0f, 0.01f);
    EXPECT_FLOAT_EQ(graph().mPullOffset, -0.25f);

    // A change of another node leaves them; a new selection starts them again from 0.
    hostSets("filterFreq1", 50.0f);
    settle();
    EXPECT_FLOAT_EQ(graph().mFrequencyOffset, 1.0f);

    // Selecting again takes node 4's current values as the new reference, so the frequency offset
    // restarts at 0 and the reference frequency is now 8 kHz.
    select({1, 4});
    EXPECT_EQ(graph().mFrequencyOffset, 0.0f);
    EXPECT_NEAR(graph().mReferenceFrequency, 8000.0f, 1.0e-3f);
}

TEST_F(EqualizerComponentTest, SoloColoursFollowTheSelection)
{
    select({3});
    nodes().soloNode = true;
    settle();
    EXPECT_TRUE(dot(3).mSelected && dot(3).mSolo);

    // With two selected the switch changes no dot until the selection changes again.
    nodes().soloNode = false;
    settle();
    select({3, 5});
    nodes().soloNode = true;
    settle();
    // Solo was switched on while two nodes were selected, so dot 3 shows no solo colours yet.
    EXPECT_FALSE(dot(3).mSolo);
    // Setting the same selection again changes it, and both dots now show solo.
    select({3, 5});
    EXPECT_TRUE(dot(3).mSolo && dot(5).mSolo);
}
