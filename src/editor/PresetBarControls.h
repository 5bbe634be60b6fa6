#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

// One of the preset bar's four small icon buttons. Its kind says which art it shows and how:
// previous and next share the drop-down chevron, turned to point left or right; load shows a
// folder, save an arrow into a tray. The press itself runs the action, whatever mouse button.
class QuorinPresetButton : public juce::Component
{
public:
    enum Kind
    {
        previous,
        next,
        load,
        save,
        numKinds
    };

    QuorinPresetButton();
    ~QuorinPresetButton() override;

    void mouseEnter(const juce::MouseEvent&) override;
    void mouseExit(const juce::MouseEvent&) override;
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics& g) override;

    // Set once by the owner, as are the colours of the art below (drawn in black until then).
    int mKind = previous;
    bool mHovered = false;
    // The art by kind: as drawn normally, and while the pointer is over the button.
    std::array<std::unique_ptr<juce::Drawable>, numKinds> mIcons;
    std::array<std::unique_ptr<juce::Drawable>, numKinds> mHoveredIcons;
    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinPresetButton)
};

// The name of the current preset, centred in the preset bar.
class QuorinPresetLabel : public juce::Component
{
public:
    QuorinPresetLabel();
    ~QuorinPresetLabel() override;

    void paint(juce::Graphics& g) override;
    void resized() override {}

    // The owner writes both and repaints after changing the text.
    juce::String mText{"Default"};
    juce::Font mFont;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinPresetLabel)
};

// A short notice above the preset bar that tells the user why a preset could not be read or
// written, so that a failure never passes unseen and never stops the session with a modal box. It
// shows for a few seconds or until it is clicked; a new notice takes the place of the one shown.
// The label below keeps naming the current preset.
class QuorinPresetNotice : public juce::Component, private juce::Timer
{
public:
    static constexpr int shownMilliseconds = 8000;

    QuorinPresetNotice();
    ~QuorinPresetNotice() override;

    void show(const juce::String& message);
    void dismiss();
    const juce::String& getMessage() const noexcept { return mMessage; }

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent&) override;

    // Written by the owner.
    juce::Font mFont;

private:
    void timerCallback() override;

    juce::String mMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinPresetNotice)
};
