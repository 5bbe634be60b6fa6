#pragma once

#include "gui/HeldGestureAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The filter-type selector of the equaliser's top bar: a combo box bound to a choice parameter and
// drawn as bare text followed by a chevron, with a light grey popup menu in a white frame. It
// carries its own look-and-feel, so its menu differs from the editor's other menus.
class QuorinComboBoxControl2 : public juce::ComboBox
{
public:
    class QuorinLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        QuorinLookAndFeel();

        // The font of the popup items and of the box text (JUCE's default until set).
        void setFont(const juce::Font& font) { mFont = font; }
        const juce::Font& getFont() const noexcept { return mFont; }

        void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
        void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                               bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                               const juce::String& shortcutKeyText, const juce::Drawable* icon,
                               const juce::Colour* textColour) override;
        juce::Font getPopupMenuFont() override;
        void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                          int buttonW, int buttonH, juce::ComboBox&) override;
        juce::Font getComboBoxFont(juce::ComboBox&) override;
        void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    private:
        juce::Font mFont;
    };

    // Binds the box to the choice parameter `parameterId`; a choice is sent inside the parameter's
    // gesture of `gestures`, which must outlive the box. The owner adds the choices.
    QuorinComboBoxControl2(quorin::HeldGestures& gestures, juce::AudioProcessorValueTreeState& state,
                           const juce::String& parameterId);
    ~QuorinComboBoxControl2() override;

    QuorinLookAndFeel& getQuorinLookAndFeel() noexcept { return mLookAndFeel; }
    const juce::String& getParameterId() const noexcept { return mParameterId; }

    // Draws the items and the box text in `font` from now on.
    void setFont(const juce::Font& font);

private:
    juce::String mParameterId;
    quorin::HeldComboBoxAttachment mAttachment;
    QuorinLookAndFeel mLookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinComboBoxControl2)
};
