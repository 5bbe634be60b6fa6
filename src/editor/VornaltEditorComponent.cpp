#include "editor/VornaltEditorComponent.h"

#include "editor/EditorArt.h"
#include "editor/MidBarPositions.h"
#include "editor/PluginEditor.h"
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "plugin/PluginProcessor.h"

namespace
{
constexpr int numTabs = 6;

using namespace quorin::mid_bar;

// The art's size on screen at the window's stored scale on the main display: what the first paint
// most likely asks for.
juce::Point<int> expectedArtSize(Template01AudioProcessor& processor)
{
    const auto windowScale =
        quorin::storedEditorScale(processor.apvts.state[Template01AudioProcessorEditor::scaleFactorId]);
    const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto scale = windowScale * (display != nullptr ? static_cast<float>(display->scale) : 1.0f);
    return {juce::roundToInt(static_cast<float>(quorin::editorDesignWidth) * scale),
            juce::roundToInt(static_cast<float>(quorin::editorDesignHeight) * scale)};
}
} // namespace

VornaltEditorComponent::VornaltEditorComponent(Template01AudioProcessor& processor,
                                               const quorin::GestureClock& gestureClock)
    : mProcessor(processor)
    , mApvts(processor.apvts)
    , mPresetManager(mApvts, processor.currentPreset, "Vornalt 2", "Quorin Audio", "qvx")
    // The art is decoded off the message thread while the rest is built.
    , mBackgroundArt(*this, quorin::editor_art::window(), quorin::ScaledArt::Fit::centred, expectedArtSize(processor))
    , mHeldGestures(gestureClock)
    , mNodeGraph(processor, mApvts, mHeldGestures)
    , mMidBar(quorin::ConfigurationDescriptor::midBar, mApvts, mHeldGestures, this, {})
    , mMainTab(mApvts, mHeldGestures)
    , mSidechainTab(mApvts, mHeldGestures, mPresetManager)
    , mDetuneTab(mApvts, mHeldGestures, mPresetManager)
    , mSidechainDetuneTab(mApvts, mHeldGestures, mPresetManager)
    , mPhaserTab(mApvts, mHeldGestures)
    , mResonatorTab(mApvts, mHeldGestures)
    , mTabManager(mApvts)
{
    // The panels go in front of the mid bar; the tab manager decides below which one shows.
    addAndMakeVisible(mMainTab);
    for (auto* panel : std::initializer_list<juce::Component*>{&mSidechainTab, &mDetuneTab, &mSidechainDetuneTab,
                                                               &mPhaserTab, &mResonatorTab})
        addChildComponent(panel);

    // The doubler is a plain switch drawn as a mid-bar cell with its state dot.
    mMidBar.buttons[doublerCell]->getProperties().set(quorin::sButtonTypeIdentifier, 3);

    // After the children are in: JUCE rebuilds the knobs' text boxes only when the look-and-feel
    // of a component that already has them changes.
    setLookAndFeel(&mLookAndFeel);

    mSidechainIndicators = std::make_unique<quorin::SidechainIndicators>(mMidBar, mSidechainTab.mGui, mApvts);

    mTabManager.setTabComponents(makeTabButtonGroups(), makeTabPanelGroups());

    addAndMakeVisible(mNodeGraph);
    mNodeGraph.setAlwaysOnTop(true);
    // Added under a component that has its look-and-feel already: its controls rebuild their parts.
    mNodeGraph.sendLookAndFeelChange();

    // A click anywhere that takes no focus of its own moves the keyboard focus here.
    setWantsKeyboardFocus(true);

    setUpPresetBar();

    // The detune cell opens its tab; only its momentary switch plays the effect.
    mMidBar.buttons[detuneCell]->setClickingTogglesState(false);
}

VornaltEditorComponent::~VornaltEditorComponent()
{
    setLookAndFeel(nullptr);
    mPresetManager.onPresetChanged = nullptr;
    mPresetManager.onPresetProblem = nullptr;
}

std::array<juce::Component*, 6> VornaltEditorComponent::getTabPanels() noexcept
{
    return {&mMainTab, &mSidechainTab, &mDetuneTab, &mSidechainDetuneTab, &mPhaserTab, &mResonatorTab};
}

afw::parameters::TabManager::Groups VornaltEditorComponent::makeTabButtonGroups()
{
    auto linkOf = [this](juce::Component* cell) -> juce::Component*
    {
        auto* manager = mMidBar.findTabButtonManager(*cell);
        return manager != nullptr ? manager->getSidechainButton() : nullptr;
    };
    auto& knobs = mMidBar.sliders;
    auto& cells = mMidBar.buttons;

    afw::parameters::TabManager::Groups groups(numTabs);

    // Tab 0 (main) keeps no control of its own: a second click on the open tab's control returns
    // to it.
    groups[0] = {nullptr};
    groups[1] = {cells[sidechainCell],     linkOf(knobs[wowKnob]),    linkOf(knobs[shakeKnob]),
                 linkOf(knobs[hissKnob]),  linkOf(knobs[squealKnob]), linkOf(knobs[resonatorKnob]),
                 linkOf(knobs[phaseKnob]), linkOf(knobs[harmKnob])};
    groups[2] = {cells[detuneCell]};
    groups[3] = {cells[sidechainDetuneCell], linkOf(cells[detuneCell])};
    groups[4] = {knobs[phaseKnob]};
    groups[5] = {knobs[resonatorKnob]};
    return groups;
}

afw::parameters::TabManager::Groups VornaltEditorComponent::makeTabPanelGroups()
{
    afw::parameters::TabManager::Groups groups;
    for (auto* panel : getTabPanels())
        groups.push_back({panel});
    return groups;
}

void VornaltEditorComponent::setUpPresetBar()
{
    using LookAndFeel = quorin::QuorinGeneralLookAndFeel;
    mPresetLabel.mFont = LookAndFeel::makeFont(LookAndFeel::book, 17.0f, 0.0f);
    addAndMakeVisible(mPresetLabel);

    struct Action
    {
        QuorinPresetButton& button;
        QuorinPresetButton::Kind kind;
        std::function<void()> run;
    };

    const Action actions[] = {
        {mPreviousPresetButton, QuorinPresetButton::previous, [this] { mPresetManager.loadPreviousPreset(); }},
        {mNextPresetButton, QuorinPresetButton::next, [this] { mPresetManager.loadNextPreset(); }},
        {mLoadPresetButton, QuorinPresetButton::load, [this] { mPresetManager.load(); }},
        {mSavePresetButton, QuorinPresetButton::save, [this] { mPresetManager.save(this); }},
    };

    for (const auto& action : actions)
    {
        auto& button = action.button;
        button.mKind = action.kind;
        for (auto& icon : button.mIcons)
            if (icon != nullptr)
                icon->replaceColour(juce::Colours::black, quorin::colours::preset_icons);
        for (auto& icon : button.mHoveredIcons)
            if (icon != nullptr)
                icon->replaceColour(juce::Colours::black, quorin::colours::preset_icons_hovered);
        addAndMakeVisible(button);

        // Every action ends with the label, also one that loads nothing.
        button.onClick = [this, run = action.run]
        {
            run();
            refreshPresetLabel();
        };
    }

    // A load or a save that a dialog finishes later reaches the label too.
    mPresetManager.onPresetChanged = [this] { refreshPresetLabel(); };

    // In front of the buttons, shown only while it has something to tell.
    mPresetNotice.mFont = LookAndFeel::makeFont(LookAndFeel::book, 14.0f, 0.0f);
    addChildComponent(mPresetNotice);
    mPresetManager.onPresetProblem = [this](const juce::String& message) { mPresetNotice.show(message); };

    // A window opened again shows the preset the instance kept.
    refreshPresetLabel();
}

void VornaltEditorComponent::refreshPresetLabel()
{
    mPresetLabel.mText =
        juce::String::fromUTF8(mPresetManager.label.data(), static_cast<int>(mPresetManager.label.size()));
    mPresetLabel.repaint();
}

void VornaltEditorComponent::paint(juce::Graphics& g)
{
    // The art has the component's shape and covers all of it; the plain fill stands in only when
    // there is no art. (Filling under the art first would double the work of every paint.)
    if (!mBackgroundArt.draw(g, getLocalBounds().toFloat()))
        g.fillAll(juce::Colour(0xFFE8E9EB));
}

void VornaltEditorComponent::resized()
{
    mLayout = quorin::EditorLayout::compute(getWidth(), getHeight());

    for (auto* panel : getTabPanels())
        panel->setBounds(mLayout.tabPanel);

    mPresetLabel.setBounds(mLayout.presetLabel);
    mPresetNotice.setBounds(mLayout.presetNotice);
    mPreviousPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::previousPreset]);
    mNextPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::nextPreset]);
    mSavePresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::savePreset]);
    mLoadPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::loadPreset]);

    mNodeGraph.setBounds(mLayout.equaliserPanel);

    static_assert(std::tuple_size_v<decltype(mLayout.midBarKnobs)> ==
                  quorin::ConfigurationDescriptor::MidBar::numSliders);
    for (int knob = 0; knob < mMidBar.sliders.size(); ++knob)
        mMidBar.sliders[knob]->setBounds(mLayout.midBarKnobs[static_cast<size_t>(knob)]);
    for (int cell = 0; cell < mMidBar.buttons.size(); ++cell)
        mMidBar.buttons[cell]->setBounds(mLayout.midBarCells[static_cast<size_t>(cell)]);
    mMidBar.comboBoxes[0]->setBounds(mLayout.oversamplingBox);
}
