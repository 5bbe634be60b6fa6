#pragma once

#include "gui/HeldGestureAttachments.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// One continuous parameter of an equaliser node as plain text: drag it vertically like a knob, or
// double-click and type a number in the units the box shows (Hz, dB, quality, pull in percent). Return
// or a click elsewhere sets the typed value, Escape closes the box and leaves the value as it was. A
// drag is one change gesture from press to release; a typed value or a wheel step holds its gesture
// open for a moment (HeldGestures).
class QuorinEditBoxControl : public juce::Slider, private juce::TextEditor::Listener
{
public:
    // Pixels of vertical drag for the whole range.
    static constexpr int dragPixelsForFullRange = 112;
    // What may be typed: at most this many characters of these.
    static constexpr int maxTypedCharacters = 6;
    static constexpr const char* typedCharacters = "-.0987654321";

    // `parameterId` names a float parameter of `state`; `gestures` must outlive the control.
    QuorinEditBoxControl(quorin::HeldGestures& gestures, juce::AudioProcessorValueTreeState& state,
                         const juce::String& parameterId);
    ~QuorinEditBoxControl() override;

    // The font and the colour of the value text and of the typing editor.
    void setFont(const juce::Font& font);
    void setTextColour(juce::Colour colour);

    // The second press of a double-click opens the typing editor; the rest of that press is not a
    // drag. A double-click's report at its release opens it too, where it is not open yet.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void resized() override;

    // The value times `shownPerValue` is the number the box shows and so the number typed into it
    // (100 for a fraction shown in percent); 1 until set.
    void setShownScale(float shownPerValue);

    // The editor used for typing; visible only while a value is typed.
    juce::TextEditor& getTextEditor() noexcept { return editor; }

    // Draws nothing but the value text.
    class QuorinLookAndFeel : public juce::LookAndFeel_V4
    {
    public:
        juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
        void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                              float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
        juce::Slider::SliderLayout getSliderLayout(juce::Slider& slider) override;

        juce::Font font;
        bool drawValueText = true; // false while the editor is open
        juce::Colour textColour{0x00000000};
    };

private:
    void startTyping();
    void commitTypedValue();
    void stopTyping();

    void textEditorReturnKeyPressed(juce::TextEditor&) override;
    void textEditorEscapeKeyPressed(juce::TextEditor&) override;
    void textEditorFocusLost(juce::TextEditor&) override;

    quorin::HeldGestures& gestures;
    juce::AudioProcessorValueTreeState& state;
    juce::String parameterId;
    quorin::HeldSliderAttachment attachment;
    QuorinLookAndFeel lookAndFeel;
    juce::TextEditor editor;
    float shownPerValue = 1.0f;
    bool pressOpensTyping = false; // the press now held opened the typing editor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinEditBoxControl)
};
