#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace quorin::node_graph
{
// A number with one decimal and a unit that the user drags vertically (steps of 0.01) or types
// into after a double-click. The label never applies a number: it hands each dragged or typed
// number to `onValueChange`, and shows only what its owner passes to setValue.
//
// The label shows and reads `shownPerValue` times the value its owner deals in (100 for a
// fraction shown in percent): a typed number is divided by it before it is handed on, so the user
// types what the label shows. Values, drag steps and what is handed on stay in the owner's units.
class SmartLabel : public juce::Label
{
public:
    static constexpr float dragStep = 0.01f;
    static constexpr int maxTypedCharacters = 6;
    static constexpr const char* typedCharacters = "-+.0987654321";

    // `dragScale` > 0: one step of 0.01 takes (dragScale / 10)^2 pixels of vertical movement.
    SmartLabel(const juce::String& suffix, float dragScale, float shownPerValue = 1.0f);
    ~SmartLabel() override;

    // Shows `newValue` (times the shown scale) with one decimal and the unit; ignored while the
    // text editor is open.
    void setValue(float newValue);

    float getValue() const noexcept { return value; }
    float getDragValue() const noexcept { return dragValue; }

    // The second press of a double-click opens the text editor; the rest of that press drags
    // nothing. A double-click's report at its release opens it too, where it is not open yet.
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;

    std::function<void(float)> onValueChange;

    // The number a text starts with (after leading blanks), 0 when it starts with none.
    static float leadingNumber(const juce::String& text);

private:
    void setUpEditor();
    void commitEditedText();

    float dragRemainder = 0.0f; // in pixels / dragUnit, carried from one drag to the next
    float dragUnit;
    juce::Point<float> lastDragPosition;
    juce::String suffix;
    float shownPerValue;
    float value = 0.0f;
    float dragValue = 0.0f;
    bool pressOpensEditor = false; // the press now held opened the text editor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SmartLabel)
};
} // namespace quorin::node_graph
