#include "gui/node_graph/TopBar.h"

#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/node_graph/TopBarEditActions.h"

#include <cmath>

namespace quorin::node_graph
{
namespace
{
using LookAndFeel = QuorinGeneralLookAndFeel;

// Widths of the fixed boxes, left to right.
constexpr int captionWidth = 24;
// A frequency or gain at its widest ("10.0 khz", "-24.0 db", a group's "-10.0  oct") reaches over
// the gap behind its box; the box is wide enough that the text still ends a few pixels before the
// next caption at the narrowest bar the editor has.
constexpr int wideValueWidth = 38;
constexpr int qualityValueWidth = 16;
constexpr int filterTypeWidth = 53;
constexpr int pullCaptionWidth = 21;
// The pull value is the last box, with no gap behind it to reach over: it is as wide as its widest
// text ("10.0 %", a group's "-1.0  %") in the value font.
constexpr int pullValueWidth = 48;
constexpr int fixedWidth = 3 * captionWidth + 2 * wideValueWidth + qualityValueWidth + filterTypeWidth +
                           pullCaptionWidth + pullValueWidth; // 286
constexpr int numGaps = 6;
constexpr int captionValueSpacing = 2;
constexpr int topBarButtonStyle = 2;

juce::Font valueFont()
{
    return LookAndFeel::sFontArray[LookAndFeel::smallFont].withHeight(15.0f);
}

juce::Font captionFont()
{
    return LookAndFeel::sFontArray[LookAndFeel::book].withHeight(11.0f);
}

// Clear space kept between a value and the caption or menu after it, so that the two never read
// as one word ("1000 hzGAIN").
constexpr int valueGapBeforeNext = 4;

// The box widened over the gap up to a few pixels before `next`; the box alone when the gap is
// narrower than that.
juce::Rectangle<int> overGapUpTo(juce::Rectangle<int> box, juce::Rectangle<int> next)
{
    const auto right = next.getX() - valueGapBeforeNext;
    return right > box.getRight() ? box.withRight(right) : box;
}

void setSwitchColours(juce::TextButton& button)
{
    button.setColour(juce::TextButton::textColourOnId, colours::topbar_text);
    button.setColour(juce::TextButton::buttonOnColourId, colours::dot_icon_active);
    button.setColour(juce::TextButton::buttonColourId, colours::soloIconOff);
}
} // namespace

//==============================================================================
QuorinNodeEditor::QuorinNodeEditor(HeldGestures& gestures, juce::AudioProcessorValueTreeState& apvts, int node)
    : frequency(gestures, apvts, nodeGraphDescriptor.nodes[static_cast<size_t>(node)].frequency.id)
    , gain(gestures, apvts, nodeGraphDescriptor.nodes[static_cast<size_t>(node)].gain.id)
    , quality(gestures, apvts, nodeGraphDescriptor.nodes[static_cast<size_t>(node)].quality.id)
    , filterType(gestures, apvts, nodeGraphDescriptor.nodes[static_cast<size_t>(node)].type.id)
    , pull(gestures, apvts, nodeGraphDescriptor.nodes[static_cast<size_t>(node)].pull.id)
{
}

QuorinNodeEditor::~QuorinNodeEditor()
{
    bypassAttachment.reset();
}

//==============================================================================
TopBarLayout TopBarLayout::compute(int width, int height, int bypassWidth, int soloWidth)
{
    // Cuts work like juce::Rectangle::removeFromLeft: a cut takes at most what is left, and a
    // negative gap moves the next box back over the previous one.
    juce::Rectangle<int> remaining(2, 0, juce::jmax(width - 4, 0), juce::jmax(height, 0));
    remaining.removeFromLeft(4);

    const auto freeWidth = remaining.getWidth() - bypassWidth - soloWidth - fixedWidth;
    const auto gap = static_cast<int>(std::floor(static_cast<float>(freeWidth) / static_cast<float>(numGaps)));
    const auto leftOver = freeWidth - numGaps * gap;
    auto gapNumber = 0;

    const auto cut = [&remaining](int requested) { return remaining.removeFromLeft(requested); };
    const auto cutValue = [&cut](int requested) { return cut(requested).withY(-1); };
    const auto skipGap = [&]
    {
        ++gapNumber;
        cut(gap + (leftOver >= gapNumber ? 1 : 0)); // the left-over pixels go to the first gaps
    };

    TopBarLayout layout;
    layout.bypass = cut(bypassWidth);
    skipGap();
    layout.solo = cut(soloWidth);
    skipGap();
    layout.frequencyCaption = cut(captionWidth);
    layout.frequencyValue = cutValue(wideValueWidth);
    skipGap();
    layout.gainCaption = cut(captionWidth);
    layout.gainValue = cutValue(wideValueWidth);
    skipGap();
    layout.qualityCaption = cut(captionWidth);
    layout.qualityValue = cutValue(qualityValueWidth);
    skipGap();
    layout.filterType = cut(filterTypeWidth);
    skipGap();
    layout.pullCaption = cut(pullCaptionWidth);
    layout.pullValue = cutValue(pullValueWidth);
    return layout;
}

//==============================================================================
TopBar::TopBar(juce::AudioProcessorValueTreeState& state, EqualizerComponent& equalizerComponent,
               NodeGraphParameters& parameters, HeldGestures& heldGestures)
    : apvts(state)
    , gestures(heldGestures)
    , frequencyDrag(heldGestures, parameters, &NodeAudioParameters::frequency)
    , qualityDrag(heldGestures, parameters, &NodeAudioParameters::quality)
    , gainDrag(heldGestures, parameters, &NodeAudioParameters::gain)
    , pullDrag(heldGestures, parameters, &NodeAudioParameters::pull)
    , equalizer(equalizerComponent)
    , nodeGraphParameters(parameters)
{
    for (int node = 0; node < numNodes; ++node)
    {
        auto row = std::make_unique<QuorinNodeEditor>(gestures, apvts, node);
        configureNodeEditor(*row, node);
        nodeEditors.add(row.release());
    }

    const auto setUpGroupLabel = [this](SmartLabel& label, GroupLabelGestures& drag, std::function<void(float)> action)
    {
        label.addMouseListener(&drag, false);
        label.setFont(valueFont());
        label.setColour(juce::Label::textColourId, colours::topbar_text);
        label.setJustificationType(juce::Justification::centredLeft);
        label.setBorderSize({0, 0, 0, 0});
        label.onValueChange = std::move(action);
        addChildComponent(label);
    };
    setUpGroupLabel(frequencyValue, frequencyDrag,
                    [this](float octaves) { applyFrequencyEdit(equalizer, gestures, octaves); });
    setUpGroupLabel(qualityValue, qualityDrag,
                    [this](float quality) { applyQualityEdit(equalizer, gestures, quality); });
    setUpGroupLabel(gainValue, gainDrag, [this](float decibels) { applyGainEdit(equalizer, gestures, decibels); });
    setUpGroupLabel(pullValue, pullDrag, [this](float pull) { applyPullEdit(equalizer, gestures, pull); });

    pullLabel.setText("PULL", juce::dontSendNotification);
    frequencyLabel.setText("FREQ", juce::dontSendNotification);
    gainLabel.setText("GAIN", juce::dontSendNotification);
    qualityLabel.setText("QUAL", juce::dontSendNotification);
    for (auto* caption : {&pullLabel, &frequencyLabel, &gainLabel, &qualityLabel})
    {
        caption->setFont(captionFont());
        caption->setColour(juce::Label::textColourId, colours::topbar_text);
        caption->setInterceptsMouseClicks(false, false);
        caption->setJustificationType(juce::Justification::centredLeft);
        // A caption fills its whole box in the embedded face; it keeps a few pixels clear before
        // its value by narrowing its letters a little rather than running into the number.
        caption->setBorderSize({0, 0, 0, captionValueSpacing});
        caption->setMinimumHorizontalScale(0.7f);
        addChildComponent(*caption);
    }

    configureSwitch(bypassButton, "BYPASS");
    addAndMakeVisible(bypassButton);
    bypassButton.onClick = [this] { applyBypassClick(bypassButton, nodeGraphParameters, gestures); };

    configureSwitch(soloButton, "SOLO");
    addAndMakeVisible(soloButton);
    soloButton.onStateChange = [this] { applySoloState(soloButton, nodeGraphParameters); };

    // A new editor starts without solo, whatever the restored session had.
    nodeGraphParameters.soloNode = soloButton.getToggleState();

    // Arranged for the current selection at once, so that a new editor does not show the group
    // switches until the first refresh.
    updateGUI();
    startTimer(refreshIntervalMs);
}

TopBar::~TopBar() = default;

void TopBar::configureSwitch(juce::TextButton& button, const juce::String& text)
{
    button.setButtonText(text);
    button.setClickingTogglesState(true);
    button.getProperties().set(sButtonTypeIdentifier, topBarButtonStyle);
    setSwitchColours(button);
    button.setAlwaysOnTop(true);
    button.getProperties().set(sFontIdentifier, static_cast<int>(LookAndFeel::book));
}

void TopBar::configureNodeEditor(QuorinNodeEditor& row, int node)
{
    const auto& ids = nodeGraphDescriptor.nodes[static_cast<size_t>(node)];
    row.bypass.getProperties().set(sButtonTypeIdentifier, topBarButtonStyle);
    row.bypass.setButtonText("BYPASS");
    row.bypass.setClickingTogglesState(true);
    setSwitchColours(row.bypass);
    row.bypass.setAlwaysOnTop(true);
    row.bypassAttachment = std::make_unique<HeldButtonAttachment>(gestures, apvts, ids.bypass.id, row.bypass);
    addChildComponent(row.bypass);

    for (auto* box : {&row.frequency, &row.gain, &row.quality, &row.pull})
    {
        box->setFont(valueFont());
        box->setTextColour(colours::topbar_text);
    }
    row.gain.setTextValueSuffix(" db");
    row.pull.setTextValueSuffix(" %");
    row.pull.setShownScale(percentPerPull);
    for (auto* box : {&row.frequency, &row.gain, &row.quality, &row.pull})
        addChildComponent(*box);

    row.filterType.setFont(captionFont());
    row.filterType.setColour(juce::ComboBox::textColourId, colours::topbar_text);
    row.filterType.addItemList(NodeDescriptor::sFilterTypes, 1);
    // The box's attachment found no items to select when it was made. The type is read from the
    // parameter itself: the state tree follows a host change only on its next flush, and a stale
    // index shown here would be sent back to the host by the attachment. Nothing is notified, since
    // the box now shows what the parameter holds.
    row.filterType.setSelectedItemIndex(nodeGraphParameters.nodes[static_cast<size_t>(node)].type->getIndex(),
                                        juce::dontSendNotification);
    addChildComponent(row.filterType);
}

//==============================================================================
void TopBar::timerCallback()
{
    updateGUI();
}

void TopBar::updateGUI()
{
    const auto& selection = nodeGraphParameters.selection;
    const auto firstSelected = selection.getSelectedIndex();
    const auto numSelected = selection.getNumSelected();
    const auto isGroup = numSelected >= 2;
    const auto shownRow = isGroup ? -1 : firstSelected;

    if (isGroup)
    {
        frequencyValue.setValue(equalizer.mFrequencyOffset);
        gainValue.setValue(equalizer.mGainOffset);
        qualityValue.setValue(equalizer.mQualityOffset);
        pullValue.setValue(equalizer.mPullOffset);
    }

    for (auto* label : {&frequencyValue, &gainValue, &qualityValue, &pullValue})
        label->setVisible(isGroup);

    auto anyBypassed = false;
    for (const auto& node : nodeGraphParameters.nodes)
        anyBypassed = anyBypassed || static_cast<juce::AudioProcessorParameter*>(node.bypass)->getValue() >= 0.5f;
    bypassButton.setToggleState(anyBypassed, juce::dontSendNotification);
    bypassButton.setVisible(isGroup);

    for (auto* caption : {&frequencyLabel, &gainLabel, &qualityLabel, &pullLabel})
        caption->setVisible(numSelected >= 1);

    if (numSelected == 0)
        soloButton.setToggleState(false, juce::sendNotification);
    soloButton.setVisible(numSelected >= 1);
    soloButton.setEnabled(numSelected < 2);

    for (int node = 0; node < nodeEditors.size(); ++node)
    {
        auto& row = *nodeEditors[node];
        const auto shown = node == shownRow;
        for (auto* control : row.getControls())
            control->setVisible(shown);
        row.filterType.setEnabled(shown);
    }

    // A group shows its first node's type, read-only.
    if (isGroup)
    {
        auto& typeOfFirst = nodeEditors[firstSelected]->filterType;
        typeOfFirst.setVisible(true);
        typeOfFirst.setEnabled(false);
    }

    resized();
}

void TopBar::resized()
{
    const auto layout =
        TopBarLayout::compute(getWidth(), getHeight(), LookAndFeel::getTopButtonWidth(nodeEditors.getFirst()->bypass),
                              LookAndFeel::getTopButtonWidth(soloButton));

    // A value with its unit ("1.2 khz", "-8.0 db") is wider than its box in the embedded faces: the
    // value controls reach over the gap behind their box, up to the next caption or menu.
    const auto frequencyValueArea = overGapUpTo(layout.frequencyValue, layout.gainCaption);
    const auto gainValueArea = overGapUpTo(layout.gainValue, layout.qualityCaption);
    const auto qualityValueArea = overGapUpTo(layout.qualityValue, layout.filterType);

    bypassButton.setBounds(layout.bypass);
    soloButton.setBounds(layout.solo);
    frequencyLabel.setBounds(layout.frequencyCaption);
    frequencyValue.setBounds(frequencyValueArea);
    gainLabel.setBounds(layout.gainCaption);
    gainValue.setBounds(gainValueArea);
    qualityLabel.setBounds(layout.qualityCaption);
    qualityValue.setBounds(qualityValueArea);
    pullLabel.setBounds(layout.pullCaption);
    pullValue.setBounds(layout.pullValue);

    for (auto* row : nodeEditors)
    {
        row->bypass.setBounds(layout.bypass);
        row->frequency.setBounds(frequencyValueArea);
        row->gain.setBounds(gainValueArea);
        row->quality.setBounds(qualityValueArea);
        row->filterType.setBounds(layout.filterType);
        row->pull.setBounds(layout.pullValue);
    }
}
} // namespace quorin::node_graph
