/*
 * Paints a 16 by 16 HorizonHandle into an image and reads pixels to check its colours when idle,
 * selected, soloed, bypassed and hovered, then checks that its mouse handlers forward each event
 * to the parent. The state flags are plain fields set directly between paints, and each paint
 * shows the flags as they are at that moment. RecordingParent stands in for the graph, so the
 * forwarded events can be listed and compared.
 */
#include "gui/node_graph/HorizonHandle.h"
#include "gui/ComponentProperties.h"
#include "support/ComponentImages.h"
#include "support/MouseGestures.h"

#include <gtest/gtest.h>

namespace
{
using namespace quorin;
using quorin::node_graph::HorizonHandle;

juce::Colour centreOf(HorizonHandle& handle)
{
    // Pixel 8, 8 is the dot's centre in a 16 pixel image.
    return test::paintToImage(handle).getPixelAt(8, 8);
}

HorizonHandle& sized(HorizonHandle& handle)
{
    // Painting needs a size, and every case here uses the 16 pixel size the graph gives its dots.
    handle.setSize(16, 16);
    return handle;
}

// Records which of its handlers the dot called, and with which event component.
class RecordingParent : public juce::Component
{
public:
    void mouseDown(const juce::MouseEvent& e) override { record("down", e); }
    void mouseDrag(const juce::MouseEvent& e) override { record("drag", e); }
    void mouseUp(const juce::MouseEvent& e) override { record("up", e); }
    void mouseDoubleClick(const juce::MouseEvent& e) override { record("double", e); }
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override
    {
        record("wheel", e);
        lastWheel = wheel.deltaY;
    }

    // Stores the call name, event component and position in three arrays, index for index.
    void record(const char* name, const juce::MouseEvent& e)
    {
        calls.add(name);
        components.add(e.eventComponent);
        positions.add(e.position);
    }

    juce::StringArray calls;
    juce::Array<juce::Component*> components;
    juce::Array<juce::Point<float>> positions;
    float lastWheel = 0.0f;
};
} // namespace

TEST(HorizonHandleTest, DrawsIdleSelectedAndSoloColours)
{
    HorizonHandle handle;
    sized(handle);
    EXPECT_EQ(centreOf(handle), colours::GRAPH_DOT_IDLE);

    handle.mSelected = true;
    EXPECT_EQ(centreOf(handle), colours::GRAPH_DOT_ACTIVE);

    // Solo on a selected dot replaces the active colour.
    handle.mSolo = true;
    EXPECT_EQ(centreOf(handle), colours::GRAPH_DOT_SOLO);

    // Solo colours appear only on a selected dot.
    handle.mSelected = false;
    EXPECT_EQ(centreOf(handle), colours::GRAPH_DOT_IDLE);
}

TEST(HorizonHandleTest, TakesTheColoursItIsGiven)
{
    HorizonHandle handle;
    sized(handle);
    const auto& row = colours::mNodeColours[4];
    // Row 4 of the node colour table, with entry 0 used as the idle colour and entry 2 as the
    // active one.
    handle.mIdleColour = row[0];
    handle.mActiveColour = row[2];
    EXPECT_EQ(centreOf(handle), row[0]);
    handle.mSelected = true;
    EXPECT_EQ(centreOf(handle), row[2]);
}

TEST(HorizonHandleTest, ASelectedDotIsOnePixelLargerOnEverySide)
{
    HorizonHandle handle;
    sized(handle);
    const auto idle = test::paintToImage(handle);
    handle.mSelected = true;
    const auto selected = test::paintToImage(handle);

    // These points lie 6 pixels from the centre along each axis, outside the idle dot but inside
    // the selected one.
    for (const auto& edge :
         {juce::Point<int>(8, 2), juce::Point<int>(8, 13), juce::Point<int>(2, 8), juce::Point<int>(13, 8)})
    {
        EXPECT_EQ(idle.getPixelAt(edge.x, edge.y).getAlpha(), 0) << edge.toString();
        EXPECT_GT(selected.getPixelAt(edge.x, edge.y).getAlpha(), 0) << edge.toString();
    }
}

TEST(HorizonHandleTest, ABypassedDotIsARing)
{
    HorizonHandle handle;
    sized(handle);
    handle.mBypassed = true;
    const auto image = test::paintToImage(handle);
    // The centre is transparent, so a bypassed dot is drawn as an outline only.
    EXPECT_EQ(image.getPixelAt(8, 8).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(8, 4).getAlpha(), 0); // the outline of the inner box
}

TEST(HorizonHandleTest, HoverLightensOnlyAnUnselectedDot)
{
    HorizonHandle handle;
    sized(handle);
    handle.getProperties().set(sHoveredIdentifier, true);
    // Hover blends hover_fill at alpha 0x80 over the idle colour; the result is compared within a
    // tolerance.
    EXPECT_TRUE(test::coloursMatch(
        centreOf(handle), colours::GRAPH_DOT_IDLE.overlaidWith(colours::hover_fill.withAlpha(juce::uint8(0x80)))));

    handle.mBypassed = true; // the hover fill shows inside the ring too
    EXPECT_TRUE(test::coloursMatch(centreOf(handle), colours::hover_fill.withAlpha(juce::uint8(0x80))));

    handle.mBypassed = false;
    handle.mSelected = true;
    // On a selected dot, hover has no effect and the active colour shows.
    EXPECT_EQ(centreOf(handle), colours::GRAPH_DOT_ACTIVE);
}

TEST(HorizonHandleTest, HandsEveryEventToItsParentOnceWithItselfAsTheEventComponent)
{
    RecordingParent parent;
    HorizonHandle handle;
    parent.addAndMakeVisible(handle);
    parent.setBounds(0, 0, 100, 100);
    // The handle sits at 40, 40 in the parent, so a position converted to the parent's coordinates
    // would differ from the local 3, 5.
    handle.setBounds(40, 40, 16, 16);

    const juce::Point<float> at(3.0f, 5.0f);
    handle.mouseDown(test::makeMouseEvent(handle, at, {test::leftButtonHeld()}));
    handle.mouseDrag(test::makeMouseEvent(handle, at, {test::leftButtonHeld()}));
    handle.mouseUp(test::makeMouseEvent(handle, at));
    handle.mouseDoubleClick(test::makeMouseEvent(handle, at, {{}, 2, false, at}));
    // Each handler is called once, directly, with events built for the handle.
    handle.mouseWheelMove(test::makeMouseEvent(handle, at), test::wheelTurn(0.25f));

    // The parent received every event exactly once, in order.
    EXPECT_EQ(parent.calls, juce::StringArray({"down", "drag", "up", "double", "wheel"}));
    for (int i = 0; i < parent.components.size(); ++i)
    {
        EXPECT_EQ(parent.components[i], &handle);
        EXPECT_EQ(parent.positions[i], at);
    }
    // The wheel's deltaY reaches the parent unchanged.
    EXPECT_EQ(parent.lastWheel, 0.25f);
}
