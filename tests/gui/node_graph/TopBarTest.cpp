/*
 * Tests for the node graph's top bar. The parameterised layout test checks the rectangles
 * `TopBarLayout::compute` returns at three bar widths against a table. The fixture tests drive the
 * bar through selections, host parameter changes, clicks, typing and mouse drags, then check which
 * controls are shown or enabled, the label texts, the parameter values and the gesture events the
 * host records. One test sets every field to its widest text, paints it at 1x and 2x, and checks
 * that every glyph is drawn and that a gap of visible pixels separates it from the next box. The
 * group edit tests check that one typed or dragged shift moves every selected node and stops where
 * the first node reaches its range end.
 */
#include "gui/node_graph/NodeGraphFixture.h"
#include "gui/node_graph/TopBarEditActions.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>
#include <vector>

namespace
{
using namespace quorin::node_graph;
using quorin::QuorinGeneralLookAndFeel;

class TopBarTest : public test::NodeGraphFixture
{
protected:
    // Walks the rows in node order and, within a row, in the order `getControls` gives, so the
    // result can be compared element by element with one row's own control list.
    std::vector<juce::Component*> visibleRowControls()
    {
        std::vector<juce::Component*> visible;
        for (int node = 0; node < numNodes; ++node)
            for (auto* control : topBar().getNodeEditor(node).getControls())
                if (control->isVisible())
                    visible.push_back(control);
        return visible;
    }

    // The four group value labels, in the bar's left-to-right order: frequency, gain, quality,
    // pull.
    std::vector<juce::Component*> groupLabels()
    {
        return {&topBar().getFrequencyValue(), &topBar().getGainValue(), &topBar().getQualityValue(),
                &topBar().getPullValue()};
    }

    // The four captions, in the same order as `groupLabels`, so that the two lists pair up.
    std::vector<juce::Component*> captions()
    {
        return {&topBar().getFrequencyCaption(), &topBar().getGainCaption(), &topBar().getQualityCaption(),
                &topBar().getPullCaption()};
    }

    // True when every component's visibility equals `visible`. An empty vector would pass
    // trivially, but both lists used here always hold four components.
    static bool allVisible(const std::vector<juce::Component*>& components, bool visible)
    {
        return std::all_of(components.begin(), components.end(),
                           [visible](auto* component) { return component->isVisible() == visible; });
    }
};

// Expected horizontal placement of one laid-out rectangle. The y and height are checked separately
// in the test body.
struct Box
{
    int x, width;
};

// The bar laid out at one width, with switches 54 (BYPASS) and 41 (SOLO) pixels wide: six gaps
// share the free width, the pixels left over going to the first gaps; a bar too narrow for its
// boxes overlaps them, and each box keeps its width.
struct LayoutCase
{
    // Used by the name generator at the suite instantiation as the case's test name, so it must be
    // unique and contain no spaces.
    const char* name;
    // Passed as the first argument of `TopBarLayout::compute`.
    int barWidth;
    // bypass, solo, then the caption and value of frequency, gain and quality, the type menu, and
    // the caption and value of pull
    std::vector<Box> boxes;
};

// Holds no state of its own; each case comes from `GetParam`.
class TopBarLayoutTest : public ::testing::TestWithParam<LayoutCase>
{
};

// Worked numbers for the first row: the eleven boxes take 381 pixels, the bar keeps 6 on the left
// and 2 on the right, so 505 − 381 − 8 = 116 are free. 116 = 6 × 19 + 2, giving gaps 20, 20, 19,
// 19, 19, 19 between bypass–solo, solo–frequency, frequency–gain, gain–quality, quality–type and
// type–pull. Each caption's value starts exactly where the caption ends (141 + 24 = 165). In the
// narrow row, −89 = −14 + 5 × (−15).
const LayoutCase layoutCases[] = {
    // 116 free: six gaps of 19 and the two pixels left over in the first two.
    {"SixGapsShareTheFreeWidth",
     505,
     {{6, 54},
      {80, 41},
      {141, 24},
      {165, 38},
      {222, 24},
      {246, 38},
      {303, 24},
      {327, 16},
      {362, 53},
      {434, 21},
      {455, 48}}},
    // 118 free: gaps 20, 20, 20, 20, 19, 19.
    {"LeftOverPixelsGoToTheFirstGaps",
     507,
     {{6, 54},
      {80, 41},
      {141, 24},
      {165, 38},
      {223, 24},
      {247, 38},
      {305, 24},
      {329, 16},
      {364, 53},
      {436, 21},
      {457, 48}}},
    // -89 free: gaps -14, -15, -15, -15, -15, -15.
    {"ANarrowBarOverlapsItsBoxes",
     300,
     {{6, 54},
      {46, 41},
      {72, 24},
      {96, 38},
      {119, 24},
      {143, 38},
      {166, 24},
      {190, 16},
      {191, 53},
      {229, 21},
      {250, 48}}},
};
} // namespace

TEST_P(TopBarLayoutTest, BoxesShareTheBarsWidth)
{
    // One row of `layoutCases`.
    const auto& c = GetParam();
    // Arguments are the bar width, the height (17, checked on bypass below) and the BYPASS and
    // SOLO switch widths (54 and 41) that the table assumes.
    const auto layout = TopBarLayout::compute(c.barWidth, 17, 54, 41);
    // Listed in the same order as `LayoutCase::boxes`, so that index i compares matching
    // rectangles.
    const juce::Rectangle<int> boxes[] = {layout.bypass,         layout.solo,         layout.frequencyCaption,
                                          layout.frequencyValue, layout.gainCaption,  layout.gainValue,
                                          layout.qualityCaption, layout.qualityValue, layout.filterType,
                                          layout.pullCaption,    layout.pullValue};
    // Stops before indexing if a table row has the wrong number of boxes.
    ASSERT_EQ(c.boxes.size(), std::size(boxes));
    for (size_t index = 0; index < c.boxes.size(); ++index)
    {
        // Tags any failure with the box's index in the table.
        SCOPED_TRACE(index);
        EXPECT_EQ(boxes[index].getX(), c.boxes[index].x);
        EXPECT_EQ(boxes[index].getWidth(), c.boxes[index].width);
    }
    // The last value ends two pixels before the bar's right edge.
    EXPECT_EQ(layout.pullValue.getRight(), c.barWidth - 2);

    // Values sit a pixel higher than the captions, switches and menu.
    for (const auto& value : {layout.frequencyValue, layout.gainValue, layout.qualityValue, layout.pullValue})
        EXPECT_EQ(value.getY(), -1);
    // The switches, a caption and the menu share the top edge at y 0; the loop checks one member
    // of each kind.
    for (const auto& other : {layout.bypass, layout.solo, layout.frequencyCaption, layout.filterType})
        EXPECT_EQ(other.getY(), 0);
    EXPECT_EQ(layout.bypass.getHeight(), 17);
}

// Runs the body once per table row.
INSTANTIATE_TEST_SUITE_P(Widths, TopBarLayoutTest, ::testing::ValuesIn(layoutCases),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(TopBarTest, SitsAboveTheGraphAndGivesEveryRowTheSameBoxes)
{
    // The bar is inset 3 pixels from the panel's left edge, is panelWidth − 4 wide and 17 pixels
    // high.
    EXPECT_EQ(topBar().getBounds(), juce::Rectangle<int>(3, 0, panelWidth - 4, 17));
    // The expected bypass width comes from the look and feel rather than a constant, so this test
    // follows the button's text and font.
    const auto width = QuorinGeneralLookAndFeel::getTopButtonWidth(topBar().getBypassButton());
    EXPECT_EQ(topBar().getBypassButton().getBounds(), juce::Rectangle<int>(6, 0, width, 17));
    EXPECT_EQ(topBar().getPullValue().getRight(), topBar().getWidth() - 2);

    // Values reach over the gap behind their box, so that a value with its unit fits, up to a few
    // pixels before what follows.
    EXPECT_EQ(topBar().getFrequencyValue().getRight(), topBar().getGainCaption().getX() - 4);
    EXPECT_EQ(topBar().getGainValue().getRight(), topBar().getQualityCaption().getX() - 4);
    EXPECT_EQ(topBar().getQualityValue().getRight(), topBar().getNodeEditor(0).filterType.getX() - 4);
    // No gap between a caption and its value.
    EXPECT_EQ(topBar().getFrequencyValue().getX(), topBar().getFrequencyCaption().getRight());
    EXPECT_EQ(topBar().getFrequencyValue().getY(), -1);

    // Each row's bypass, frequency and pull controls must have exactly the bounds of the matching
    // group controls, for every node including unselected ones.
    for (int node = 0; node < numNodes; ++node)
    {
        auto& row = topBar().getNodeEditor(node);
        EXPECT_EQ(row.bypass.getBounds(), topBar().getBypassButton().getBounds());
        EXPECT_EQ(row.frequency.getBounds(), topBar().getFrequencyValue().getBounds());
        EXPECT_EQ(row.pull.getBounds(), topBar().getPullValue().getBounds());
    }
}

// A new editor must not flash the group switches before the bar's first refresh.
TEST_F(TopBarTest, ANewBarShowsNothingBeforeItsFirstRefresh)
{
    // No `selectAndTick` has run yet, so every row control, label, caption and switch is expected
    // to be hidden.
    EXPECT_TRUE(visibleRowControls().empty());
    EXPECT_TRUE(allVisible(groupLabels(), false));
    EXPECT_TRUE(allVisible(captions(), false));
    EXPECT_FALSE(topBar().getSoloButton().isVisible());
    EXPECT_FALSE(topBar().getBypassButton().isVisible());
}

TEST_F(TopBarTest, NothingSelectedShowsNothingAndEndsSolo)
{
    // Solo can only be turned on with a single node selected, so node 2 is selected first.
    selectAndTick({2});
    topBar().getSoloButton().triggerClick();
    settle();
    ASSERT_TRUE(solo());

    // Emptying the selection must hide everything and also switch off both the button's toggle and
    // the graph's solo state.
    selectAndTick({});
    EXPECT_TRUE(visibleRowControls().empty());
    EXPECT_TRUE(allVisible(groupLabels(), false));
    EXPECT_TRUE(allVisible(captions(), false));
    EXPECT_FALSE(topBar().getSoloButton().isVisible());
    EXPECT_FALSE(topBar().getBypassButton().isVisible());
    EXPECT_FALSE(topBar().getSoloButton().getToggleState());
    EXPECT_FALSE(solo());
}

// With one node selected, its own row controls are shown. The group labels stay hidden but the
// captions stay visible, and the group bypass is hidden because the row has its own.
TEST_F(TopBarTest, OneSelectedNodeShowsItsOwnRow)
{
    selectAndTick({3});
    auto& row = topBar().getNodeEditor(3);
    const auto controls = row.getControls();
    const std::vector<juce::Component*> expected(controls.begin(), controls.end());
    // The same controls in the same order, and no control of any other row.
    EXPECT_EQ(visibleRowControls(), expected);
    EXPECT_TRUE(row.filterType.isEnabled());
    EXPECT_TRUE(allVisible(captions(), true));
    EXPECT_TRUE(allVisible(groupLabels(), false));
    EXPECT_TRUE(topBar().getSoloButton().isVisible() && topBar().getSoloButton().isEnabled());
    EXPECT_FALSE(topBar().getBypassButton().isVisible());

    // The row edits node 3.
    hostSets("filterGain3", -4.5f);
    // A host change reaches the row through the fixture's `hostSets` alone.
    EXPECT_FLOAT_EQ(static_cast<float>(row.gain.getValue()), -4.5f);
    // The click reaches the parameter only after `settle`, so the value is read after it.
    row.bypass.triggerClick();
    settle();
    EXPECT_EQ(valueOf("^filterBypass3"), 1.0f);
    // Only node 3's bypass changed; node 2 is checked as a neighbour.
    EXPECT_EQ(valueOf("^filterBypass2"), 0.0f);
}

// Two selected nodes show the group labels and only the first selected node's type menu, which is
// disabled.
TEST_F(TopBarTest, AGroupShowsItsLabelsAndTheFirstTypeDisabled)
{
    // Node 4 is at 8000 Hz when selected, then moves to 16000 Hz. log2(16000 / 8000) = 1, so the
    // frequency label shows a 1.0 octave shift relative to the values at selection; the other
    // three shifts stay 0.
    hostSets("filterFreq4", 8000.0f);
    selectAndTick({1, 4});
    hostSets("filterFreq4", 16000.0f);
    tick();

    EXPECT_EQ(visibleRowControls(), std::vector<juce::Component*>{&topBar().getNodeEditor(1).filterType});
    EXPECT_FALSE(topBar().getNodeEditor(1).filterType.isEnabled());
    EXPECT_TRUE(allVisible(groupLabels(), true));
    EXPECT_TRUE(allVisible(captions(), true));
    EXPECT_EQ(topBar().getFrequencyValue().getText(), "1.0  oct");
    EXPECT_EQ(topBar().getGainValue().getText(), "0.0  db");
    EXPECT_EQ(topBar().getQualityValue().getText(), "0.0 ");
    EXPECT_EQ(topBar().getPullValue().getText(), "0.0  %");
    EXPECT_TRUE(topBar().getBypassButton().isVisible());
    EXPECT_TRUE(topBar().getSoloButton().isVisible());
    // Solo stays visible for a group but cannot be pressed.
    EXPECT_FALSE(topBar().getSoloButton().isEnabled());
}

TEST_F(TopBarTest, SoloStaysOnWhenTheSelectionGrows)
{
    // Solo is turned on, off and on again to check that the toggle and `solo()` follow each click.
    selectAndTick({2});
    topBar().getSoloButton().triggerClick();
    settle();
    ASSERT_TRUE(solo());
    topBar().getSoloButton().triggerClick();
    settle();
    EXPECT_FALSE(solo());
    topBar().getSoloButton().triggerClick();
    settle();

    // Growing the selection to two nodes keeps solo on while disabling the button, unlike the
    // empty selection, which ends it.
    selectAndTick({2, 5});
    EXPECT_TRUE(topBar().getSoloButton().getToggleState());
    EXPECT_FALSE(topBar().getSoloButton().isEnabled());
    EXPECT_TRUE(solo());
}

TEST_F(TopBarTest, BypassShowsWhetherAnyNodeIsBypassedAndActsOnTheSelection)
{
    // Node 5 is bypassed but is outside the selection {0, 1}; the toggle still shows on, so it
    // reflects the whole graph, not just the selection.
    hostSets("^filterBypass5", 1.0f);
    selectAndTick({0, 1});
    EXPECT_TRUE(topBar().getBypassButton().getToggleState());

    hostSets("^filterBypass5", 0.0f);
    // With no node bypassed, the toggle shows off.
    selectAndTick({1, 3});
    EXPECT_FALSE(topBar().getBypassButton().getToggleState());

    test::HostRecorder host(processor);
    // The click bypasses only the selected nodes 1 and 3.
    topBar().getBypassButton().triggerClick();
    settle();
    for (int node = 0; node < numNodes; ++node)
        EXPECT_EQ(valueOf("^filterBypass" + juce::String(node)), node == 1 || node == 3 ? 1.0f : 0.0f) << node;
    EXPECT_EQ(host.of("^filterBypass1"), "begin value"); // held open for the host to record

    // After `tick` the toggle shows that nodes are bypassed, so the second click turns bypass off,
    // and every node ends at 0.
    tick();
    topBar().getBypassButton().triggerClick();
    settle();
    for (int node = 0; node < numNodes; ++node)
        EXPECT_EQ(valueOf("^filterBypass" + juce::String(node)), 0.0f) << node;
}

// The solo flag is set on the existing graph's parameters; a second graph built on the same
// processor and state must clear it at construction.
TEST_F(TopBarTest, OpeningTheEditorEndsARestoredSolo)
{
    nodes().soloNode = true;
    NodeGraph another(processor, processor.state, spectrumSource, gestures);
    EXPECT_FALSE(static_cast<bool>(another.getParameters().soloNode.getValue()));
}

// Also right after a host change, before the state tree has caught up with it: the menu shows the
// parameter's type and sends nothing back to the host.
TEST_F(TopBarTest, TypeMenusShowTheirNodesType)
{
    // The host sets node 4's type just before the second graph is built, so the graph's menus must
    // read it from the parameter.
    hostSets("filterType4", 3.0f);
    test::HostRecorder host(processor);
    NodeGraph another(processor, processor.state, spectrumSource, gestures);
    // Node 2 was not touched and shows its own type.
    settle();
    EXPECT_EQ(another.getTopBar().getNodeEditor(2).filterType.getText(), "PEAK");
    EXPECT_EQ(another.getTopBar().getNodeEditor(2).filterType.getSelectedId(), 3);
    EXPECT_EQ(another.getTopBar().getNodeEditor(4).filterType.getText(), "HI SHELF");
    // Building the menus must leave the parameter unchanged and send no gesture or value to the
    // host.
    EXPECT_EQ(valueOf("filterType4"), 3.0f);
    EXPECT_TRUE(host.events.isEmpty()) << host.events.joinIntoString(", ");
}

// An open text editor on a group label must not be overwritten by a host change followed by
// `tick`.
TEST_F(TopBarTest, ALabelBeingTypedIntoKeepsItsText)
{
    selectAndTick({0, 2});
    auto& label = topBar().getGainValue();
    label.showEditor();
    label.getCurrentTextEditor()->setText("-3", false);
    hostSets("filterGain2", 5.0f);
    tick();
    ASSERT_NE(label.getCurrentTextEditor(), nullptr);
    EXPECT_EQ(label.getCurrentTextEditor()->getText(), "-3");
    // Closes the editor with its contents discarded, so the typed "-3" is never applied.
    label.hideEditor(true);
}

//==============================================================================
// Every value the bar can show fits its box, uncut, at 1x and 2x, and keeps a visible gap before the
// caption or menu that follows it; the last stays within the bar.

namespace
{
// Painting that records the glyphs it draws, in order.
class GlyphRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    // Records the glyph number, then draws it as usual so that painting still reaches the image.
    void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back(glyphNumber);
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, transform);
    }

    // Glyph numbers in drawing order; painting clipped or elided text yields a list that differs
    // from `glyphsOf`.
    std::vector<int> glyphs;
};

// The glyphs `control` draws when painted at `scale`.
std::vector<int> paintedGlyphs(juce::Component& control, float scale)
{
    // A cached image would be drawn instead of the text.
    control.setBufferedToImage(false);
    // The image is the control's size times the scale, rounded, and starts cleared.
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(control.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(control.getHeight()) * scale), true);
    // The recorder wraps the image so every glyph drawn into it is also logged.
    GlyphRecorder recorder(image);
    juce::Graphics g(recorder);
    g.addTransform(juce::AffineTransform::scale(scale));
    // Paints the control and its children through the recorder, at the scale set by the transform.
    control.paintEntireComponent(g, true);
    // Returned in the order the glyphs were drawn.
    return recorder.glyphs;
}

// The glyphs of `text` in `font`, as drawn whole (spaces draw none).
std::vector<int> glyphsOf(const juce::String& text, const juce::Font& font)
{
    // One character at a time, so the result holds each character's glyphs in text order and can
    // be compared with the painted list.
    std::vector<int> glyphs;
    for (const auto character : text)
    {
        // Skipped because a painted space adds no glyph to the recorder.
        if (juce::CharacterFunctions::isWhitespace(character))
            continue;
        juce::Array<int> one;
        juce::Array<float> offsets;
        // Looks up a single character's glyphs; the offsets are not used.
        font.getGlyphPositions(juce::String::charToString(character), one, offsets);
        glyphs.insert(glyphs.end(), one.begin(), one.end());
    }
    return glyphs;
}

// Of `values`, the one whose text is widest in `font`.
template<typename Text>
float widest(const std::vector<float>& values, const juce::Font& font, Text text)
{
    // Compares texts by their width in `font` and returns the first value among equally wide ones.
    // The callback is run for each comparison, so any side effect it has happens many times.
    return *std::max_element(values.begin(), values.end(),
                             [&](float a, float b)
                             { return font.getStringWidthFloat(text(a)) < font.getStringWidthFloat(text(b)); });
}

// Returns steps + 1 evenly spaced values including both ends; for example, sweep(−1, 1, 2) gives
// −1, 0, 1, and the default gives 2001 values.
std::vector<float> sweep(float start, float end, int steps = 2000)
{
    std::vector<float> values;
    for (int step = 0; step <= steps; ++step)
        values.push_back(juce::jmap(static_cast<float>(step), 0.0f, static_cast<float>(steps), start, end));
    return values;
}

// The columns of `control` that hold ink when painted at `scale`, in the top bar's pixels: from
// the left edge of the first to the right edge of the last. Empty when nothing is painted.
juce::Range<float> inkInBar(juce::Component& control, juce::Component& bar, float scale)
{
    // A buffered image would be drawn instead of the text, so buffering is turned off first.
    control.setBufferedToImage(false);
    juce::Image image(juce::Image::ARGB, juce::roundToInt(static_cast<float>(control.getWidth()) * scale),
                      juce::roundToInt(static_cast<float>(control.getHeight()) * scale), true);
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scale));
        control.paintEntireComponent(g, true);
    }
    // A column counts as ink when any of its pixels has an alpha above 0x40. `first` keeps the
    // first such column and `last` the latest one, and `break` moves on to the next column after
    // the first hit.
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 0x40)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    if (first < 0)
        return {};
    // The control's origin in the bar's coordinates. This turns image columns into bar pixels: at
    // scale 2, columns 10 to 29 with left 100 give the range 105 to 115.
    const auto left = static_cast<float>(bar.getLocalPoint(&control, juce::Point<int>()).x);
    // `last + 1` so the range ends at the right edge of the last inked column.
    return {left + static_cast<float>(first) / scale, left + static_cast<float>(last + 1) / scale};
}

// Returns the combo box's first child label, the one that paints the selected text; throws if
// there is none, which fails the test.
juce::Label& labelOf(juce::ComboBox& box)
{
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            return *label;
    throw std::runtime_error("a combo box without its label");
}
} // namespace

TEST_F(TopBarTest, TheWidestValueOfEveryFieldFitsItsBoxAndKeepsAGapBeforeTheNextAtEveryScale)
{
    // One painted field: its name for traces, its control, the text and font it should paint, and
    // the component that follows it.
    struct Shown
    {
        const char* field;
        juce::Component* control;
        juce::String text;
        juce::Font font;
        juce::Component* next; // nullptr for the last box of the bar
    };
    std::vector<Shown> shown;

    // The gap in the bar's pixels, the same at both scales.
    static constexpr float visibleGap = 4.0f;
    // `ASSERT` inside the lambda returns from the lambda only, so a failed check skips that gap
    // but not the remaining fields.
    const auto expectGapAfter = [this](juce::Component& value, juce::Component* next, float scale)
    {
        const auto ink = inkInBar(value, topBar(), scale);
        ASSERT_FALSE(ink.isEmpty());
        if (next == nullptr)
        {
            // The last box only has to end within the bar.
            EXPECT_LE(ink.getEnd(), static_cast<float>(topBar().getWidth()));
            return;
        }
        const auto nextInk = inkInBar(*next, topBar(), scale);
        ASSERT_FALSE(nextInk.isEmpty());
        EXPECT_GE(nextInk.getStart() - ink.getEnd(), visibleGap)
            << "ink ends at " << ink.getEnd() << ", the next begins at " << nextInk.getStart();
    };

    // One node's row, each box at the value of its parameter whose text is widest.
    selectAndTick({3});
    // Each of node 3's four boxes is set to the normalised value whose text is widest in the box's
    // font, found among 2001 swept values.
    auto& row = topBar().getNodeEditor(3);
    const std::pair<QuorinEditBoxControl*, const char*> boxes[] = {{&row.frequency, "filterFreq3"},
                                                                   {&row.gain, "filterGain3"},
                                                                   {&row.quality, "filterQual3"},
                                                                   {&row.pull, "pull3"}};
    for (const auto& [box, id] : boxes)
    {
        auto& p = parameter(id);
        const auto font = box->getTextEditor().getFont();
        const auto normalised =
            widest(sweep(0.0f, 1.0f), font, [&](float v) { return box->getTextFromValue(p.convertFrom0to1(v)); });
        p.setValueNotifyingHost(normalised);
    }
    // Lets the boxes show the values just set.
    tick();
    auto& type = labelOf(row.filterType);
    // Each box is followed by the next caption, quality by the type menu's label, and pull by
    // nothing.
    juce::Component* const followers[] = {&topBar().getGainCaption(), &topBar().getQualityCaption(), &type, nullptr};
    for (size_t i = 0; i < std::size(boxes); ++i)
    {
        auto* box = boxes[i].first;
        // The text is recorded from the box's current value, after `tick`.
        shown.push_back({boxes[i].second, box, box->getTextFromValue(box->getValue()), box->getTextEditor().getFont(),
                         followers[i]});
    }
    // Every menu item is tried in turn, without notification, so the parameters stay unchanged.
    for (int index = 0; index < row.filterType.getNumItems(); ++index)
    {
        row.filterType.setSelectedItemIndex(index, juce::dontSendNotification);
        for (const auto scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(type.getText() + " at " + juce::String(scale));
            EXPECT_EQ(paintedGlyphs(type, scale), glyphsOf(type.getText(), type.getFont()));
            expectGapAfter(type, &topBar().getPullCaption(), scale);
        }
    }
    // Saves pictures of the bar at both scales.
    for (const auto scale : {1.0f, 2.0f})
        test::saveSnapshot(topBar().createComponentSnapshot(topBar().getLocalBounds(), true, scale),
                           "top-bar-widest-row-" + juce::String(juce::roundToInt(scale)) + "x");
    // Each field must paint all its glyphs and keep the gap at both scales.
    for (const auto& field : shown)
        for (const auto scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE(juce::String(field.field) + " \"" + field.text + "\" at " + juce::String(scale));
            EXPECT_EQ(paintedGlyphs(*field.control, scale), glyphsOf(field.text, field.font));
            expectGapAfter(*field.control, field.next, scale);
        }

    // A group's labels, each at its widest shift: the full ranges, up and down.
    selectAndTick({0, 5});
    // `offset` refers to the graph's own offset member, so assigning it changes the shift shown.
    // `range` is swept from −range to +range.
    struct Group
    {
        quorin::node_graph::SmartLabel& label;
        float& offset;
        float range;
        juce::Component* next;
    };
    auto& firstType = labelOf(topBar().getNodeEditor(0).filterType);
    // The sweep ranges are log2(1000) octaves for frequency, 48 for gain, 4.8 for quality and 1.0
    // for pull.
    const Group groups[] = {
        {topBar().getFrequencyValue(), graph().mFrequencyOffset, std::log2(1000.0f), &topBar().getGainCaption()},
        {topBar().getGainValue(), graph().mGainOffset, 48.0f, &topBar().getQualityCaption()},
        {topBar().getQualityValue(), graph().mQualityOffset, 4.8f, &firstType},
        {topBar().getPullValue(), graph().mPullOffset, 1.0f, nullptr},
    };
    for (const auto& group : groups)
    {
        // The callback sets the label for each tried value, so the label ends at the last swept
        // value; `updateGUI` therefore runs after the chosen offset is stored.
        group.offset = widest(sweep(-group.range, group.range), group.label.getFont(),
                              [&](float v)
                              {
                                  group.label.setValue(v);
                                  return group.label.getText();
                              });
        topBar().updateGUI();
        for (const auto scale : {1.0f, 2.0f})
            test::saveSnapshot(topBar().createComponentSnapshot(topBar().getLocalBounds(), true, scale),
                               "top-bar-widest-group-" + juce::String(&group - groups) + "-" +
                                   juce::String(juce::roundToInt(scale)) + "x");
        for (const auto scale : {1.0f, 2.0f})
        {
            SCOPED_TRACE("\"" + group.label.getText() + "\" at " + juce::String(scale));
            EXPECT_EQ(paintedGlyphs(group.label, scale), glyphsOf(group.label.getText(), group.label.getFont()));
            expectGapAfter(group.label, group.next, scale);
        }
    }
}

//==============================================================================
// The group edits: a typed or dragged number moves every selected node by one common shift.

TEST_F(TopBarTest, FrequencyShiftIsLimitedByTheNodeNearestItsEnd)
{
    hostSets("filterFreq4", 10000.0f);
    // Typing 2 octaves would take node 4 to 40 kHz, above the 20 kHz the test expects as its
    // limit, so the shift stops at 1 octave: 100 → 200 Hz and 10 → 20 kHz.
    selectAndTick({1, 4}); // 100 Hz and 10 kHz
    test::HostRecorder host(processor);
    typeInto(topBar().getFrequencyValue(), "2");

    EXPECT_NEAR(valueOf("filterFreq1"), 200.0f, 0.01f);
    EXPECT_NEAR(valueOf("filterFreq4"), 20000.0f, 0.01f);
    EXPECT_EQ(topBar().getFrequencyValue().getText(), "1.0  oct");
    EXPECT_EQ(host.of("filterFreq1"), "begin value"); // held open for the host to record

    // The other way the group moves freely.
    typeInto(topBar().getFrequencyValue(), "-1");
    EXPECT_NEAR(valueOf("filterFreq1"), 50.0f, 0.01f);
    EXPECT_NEAR(valueOf("filterFreq4"), 5000.0f, 0.1f);
    EXPECT_EQ(topBar().getFrequencyValue().getText(), "-1.0  oct");
}

TEST_F(TopBarTest, GainAndPullShiftsStopAtTheRangeEnds)
{
    // Typing −10 dB would take node 0 from −20 to −30, below −24, so the shift stops at −4: −20 →
    // −24 and 10 → 6.
    hostSets("filterGain0", -20.0f);
    hostSets("filterGain3", 10.0f);
    hostSets("pull0", 0.2f);
    hostSets("pull3", 0.9f);
    selectAndTick({0, 3});

    typeInto(topBar().getGainValue(), "-10");
    EXPECT_FLOAT_EQ(valueOf("filterGain0"), -24.0f);
    EXPECT_FLOAT_EQ(valueOf("filterGain3"), 6.0f);
    EXPECT_EQ(topBar().getGainValue().getText(), "-4.0  db");

    // 30% would take node 3 from 0.9 to 1.2, above 1.0, so the shift stops at +10%: 0.2 → 0.3 and
    // 0.9 → 1.0.
    typeInto(topBar().getPullValue(), "30"); // percent, as the label shows
    EXPECT_NEAR(valueOf("pull0"), 0.3f, 1.0e-4f);
    EXPECT_NEAR(valueOf("pull3"), 1.0f, 1.0e-4f);
    EXPECT_EQ(topBar().getPullValue().getText(), "10.0  %");
}

// A node's PULL box and the group's label show percent: what is typed there is percent too, and a
// drag step of the label is one percent.
TEST_F(TopBarTest, PullIsShownTypedAndDraggedInPercent)
{
    // At 1.0 the box shows "100 %", and its editor opens with "100.0", so typing "50" means 50%,
    // which gives 0.5.
    hostSets("pull3", 1.0f);
    selectAndTick({3});
    auto& box = topBar().getNodeEditor(3).pull;
    EXPECT_EQ(box.getTextFromValue(box.getValue()), "100 %");
    box.mouseDoubleClick(test::makeMouseEvent(box, {5.0f, 5.0f}, {{}, 2, false, {5.0f, 5.0f}}));
    ASSERT_TRUE(box.getTextEditor().isVisible());
    EXPECT_EQ(box.getTextEditor().getText(), "100.0");
    box.getTextEditor().setText("50", false);
    box.getTextEditor().keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    settle();
    EXPECT_FLOAT_EQ(valueOf("pull3"), 0.5f);

    // Node 3 is still at 0.5 from the typed edit, and node 0 is set to 0.2.
    hostSets("pull0", 0.2f);
    selectAndTick({0, 3});
    auto& label = topBar().getPullValue();
    ASSERT_EQ(label.getText(), "0.0  %");
    label.mouseDown(test::makeMouseEvent(label, {5.0f, 8.0f}, {test::leftButtonHeld()}));
    label.mouseDrag(test::makeMouseEvent(label, {5.0f, 5.75f}, {test::leftButtonHeld()})); // 2.25 px: one step
    // One drag step of 1% moves both nodes by 0.01: 0.2 → 0.21 and 0.5 → 0.51.
    EXPECT_NEAR(valueOf("pull0"), 0.21f, 1.0e-4f);
    EXPECT_NEAR(valueOf("pull3"), 0.51f, 1.0e-4f);
    tick();
    EXPECT_EQ(label.getText(), "1.0  %");
}

TEST_F(TopBarTest, QualityShiftsLandOnTheParametersGrid)
{
    // Applying a zero shift sets both nodes again and snaps them, 0.707 → 0.71.
    selectAndTick({2, 3});                          // both at 0.707
    topBar().getQualityValue().onValueChange(0.0f); // the current offset: every node set again, snapped
    tick();
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 0.71f);

    // 0.707 + 0.5 = 1.207, which lands on 1.21 for both nodes.
    topBar().getQualityValue().onValueChange(0.5f);
    tick();
    EXPECT_FLOAT_EQ(valueOf("filterQual2"), 1.21f);
    EXPECT_FLOAT_EQ(valueOf("filterQual3"), 1.21f);
}

TEST_F(TopBarTest, OneFrequencyDragStepMultipliesByTwoToTheHundredth)
{
    // Nodes 1 and 2 start at 100 and 350 Hz, the values the expectations scale.
    selectAndTick({1, 2});
    auto& label = topBar().getFrequencyValue();
    label.mouseDown(test::makeMouseEvent(label, {5.0f, 8.0f}, {test::leftButtonHeld()}));
    label.mouseDrag(test::makeMouseEvent(label, {5.0f, 7.85f}, {test::leftButtonHeld()})); // 0.1225 px: one step
    EXPECT_NEAR(valueOf("filterFreq1"), 100.0f * std::exp2(0.01f), 0.01f);
    EXPECT_NEAR(valueOf("filterFreq2"), 350.0f * std::exp2(0.01f), 0.01f);
}

TEST_F(TopBarTest, ConfirmingTheShownRoundedOffsetMovesTheGroupBack)
{
    selectAndTick({1, 2});
    // Node 2 is shifted by 0.537 octaves after selection, shown rounded as 0.5.
    hostSets("filterFreq2", 350.0f * std::exp2(0.537f));
    tick();
    auto& label = topBar().getFrequencyValue();
    ASSERT_EQ(label.getText(), "0.5  oct");
    // Node 1's value after the group shift, before confirming.
    const auto node1 = valueOf("filterFreq1");

    label.showEditor();
    // Confirming applies the shown 0.5, so the group moves back by 0.037 octaves: node 2 lands at
    // 350 × 2^0.5.
    confirm(label);
    EXPECT_NEAR(valueOf("filterFreq1"), node1 * std::exp2(-0.037f), 0.01f);
    EXPECT_NEAR(valueOf("filterFreq2"), 350.0f * std::exp2(0.5f), 0.05f);
}

// With no node selected, each group edit function and the group bypass click must reach no
// parameter, so the recorder stays empty.
TEST_F(TopBarTest, GroupActionsChangeNothingWithoutASelection)
{
    selectAndTick({});
    test::HostRecorder host(processor);
    applyFrequencyEdit(graph(), panel.getHeldGestures(), 1.0f);
    applyGainEdit(graph(), panel.getHeldGestures(), 3.0f);
    applyQualityEdit(graph(), panel.getHeldGestures(), 1.0f);
    applyPullEdit(graph(), panel.getHeldGestures(), -0.5f);
    topBar().getBypassButton().triggerClick();
    settle();
    EXPECT_TRUE(host.events.isEmpty());
}
