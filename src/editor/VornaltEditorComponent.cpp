#include "editor/VornaltEditorComponent.h"

#include "gui/Colours.h"
#include "gui/EmbeddedFonts.h"
#include "plugin/PluginProcessor.h"

#include <BinaryData.h>

namespace
{
constexpr int numTabs = 6;
} // namespace

VornaltEditorComponent::VornaltEditorComponent(Template01AudioProcessor& processor)
    : mProcessor(processor)
    , mApvts(processor.apvts)
    , mPresetManager(mApvts, "Vornalt 2", "Quorin Audio", "qvx")
    , mTabManager(mApvts)
{
    mTabManager.setTabComponents(makeTabButtonGroups(), makeTabPanelGroups());

    // A click anywhere that takes no focus of its own moves the keyboard focus here.
    setWantsKeyboardFocus(true);

    // The window asked the image cache for the same art first, so it is decoded once.
    mBackgroundImage = juce::ImageCache::getFromMemory(BinaryData::bgFull_png, BinaryData::bgFull_pngSize);

    setUpPresetBar();
}

VornaltEditorComponent::~VornaltEditorComponent()
{
    mPresetManager.onPresetChanged = nullptr;
}

afw::parameters::TabManager::Groups VornaltEditorComponent::makeTabButtonGroups()
{
    // Tab 0 (main) will keep no control of its own: a second click on the open tab's control
    // returns to it.
    return afw::parameters::TabManager::Groups(numTabs);
}

afw::parameters::TabManager::Groups VornaltEditorComponent::makeTabPanelGroups()
{
    return afw::parameters::TabManager::Groups(numTabs);
}

void VornaltEditorComponent::setUpPresetBar()
{
    mPresetLabel.mFont = juce::Font(juce::Typeface::createSystemTypefaceFor(
                                        BinaryData::book_ttf, static_cast<size_t>(BinaryData::book_ttfSize)))
                             .withHeight(17.0f);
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
        {mSavePresetButton, QuorinPresetButton::save, [this] { mPresetManager.save(); }},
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
}

void VornaltEditorComponent::refreshPresetLabel()
{
    mPresetLabel.mText =
        juce::String::fromUTF8(mPresetManager.label.data(), static_cast<int>(mPresetManager.label.size()));
    mPresetLabel.repaint();
}

void VornaltEditorComponent::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xFFE8E9EB));

    if (mBackgroundImage.isValid())
        g.drawImage(mBackgroundImage, getLocalBounds().toFloat(), juce::RectanglePlacement::centred);
}

void VornaltEditorComponent::resized()
{
    mLayout = quorin::EditorLayout::compute(getWidth(), getHeight());

    // TO BE ADDED: the six tab panels get mLayout.tabPanel.

    mPresetLabel.setBounds(mLayout.presetLabel);
    mPreviousPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::previousPreset]);
    mNextPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::nextPreset]);
    mSavePresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::savePreset]);
    mLoadPresetButton.setBounds(mLayout.presetButtons[quorin::EditorLayout::loadPreset]);

    // TO BE ADDED: the equaliser panel gets mLayout.equaliserPanel, then the 13 mid-bar controls
    // their boxes.
}
