#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quorin
{
// The "selectedTab" flag of a component: it belongs to the tab panel that is shown.
bool isSelected(const juce::Component& component);

// The "Hovered" flag of the component or of one of its direct children, so that the pointer over a
// knob's text box or a module's small buttons still counts as over the module.
bool isHoveredIncludingChildren(const juce::Component& component);

// The editor's one drawing style. The editor sets it on its main component, so every control
// inherits it; each control says how it wants to be drawn through component properties
// (ComponentProperties.h), never through fields of its own.
class QuorinGeneralLookAndFeel : public juce::LookAndFeel_V4
{
public:
    // The seven embedded faces, by their index in sFontArray and in the "FontType" property.
    enum FontIndex
    {
        smallFont = 0,
        medium,
        large,
        book,
        light,
        thin,
        hairline,
        numFonts
    };

    // The embedded faces at JUCE's default height; every reader takes a copy and sets height and
    // kerning on it. The faces are made on first use and shared by every editor of the process.
    class FontArray
    {
    public:
        // A copy of face `index`; an index outside 0..6 gives the nearest face.
        juce::Font operator[](int index) const;
        static constexpr int size() noexcept { return numFonts; }
    };

    static inline const FontArray sFontArray{};

    // A copy of face `index` at the given height and extra kerning factor.
    static juce::Font makeFont(int index, float height, float extraKerning);

    // The face that the component's "FontType" names, or face `defaultIndex` when the property is
    // absent or names no face.
    static juce::Font getFontFromProperty(const juce::Component& component, int defaultIndex);

    QuorinGeneralLookAndFeel();
    ~QuorinGeneralLookAndFeel() override;

    // Text buttons draw one of six styles chosen by "ButtonType"; none draws a JUCE background.
    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                        bool shouldDrawButtonAsDown) override;
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;

    // Popup menus: white, with black centred text, a light grey highlight and faint separators; no
    // ticks, icons or shortcuts.
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics&, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName,
                                               const juce::PopupMenu::Options&) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;

    // Combo boxes (the oversampling choice): a mid-bar cell with a small chevron and centred text.
    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    // Knobs: a mid-bar knob ("MidBarSlider") is a module cell with a value bar along its bottom; a
    // tab knob ("TabSlider") is a caption over a small trapezoid bar with a text box below. Other
    // sliders keep JUCE's drawing.
    void drawRotarySlider(juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    int getSliderThumbRadius(juce::Slider&) override;
    juce::Label* createSliderTextBox(juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;

    // A slider's text box.
    class CustomLabel : public juce::Label
    {
    public:
        // A tab knob's box picks its font from the text: "off " in the book face, values in
        // mValueFont.
        bool mFontFollowsText = false;
        juce::Font mValueFont;

    protected:
        // Centred, white on transparent, and taking at most six characters of "-.0987654321".
        juce::TextEditor* createEditorComponent() override;
        void textWasChanged() override;
    };

    // The typed-entry box of a mid-bar knob (the knob listens to it) and the value box of a tab
    // knob.
    static juce::Label* createSliderTextBoxMidBar(juce::Slider&);
    static juce::Label* createSliderTextBoxTabSlider(juce::Slider&);

    // Width the top bar gives a style-2 button: its text in the "FontType" face (book when absent)
    // at 11 px, plus margin, dot and gap.
    static int getTopButtonWidth(const juce::Button& button);

    // Mid-bar cell background: hovered (with or without a sub-panel), selected or idle.
    static void drawMidBarBackground(juce::Graphics&, const juce::Rectangle<int>& area, const juce::Component& cell);
    static void drawMidBarBackground(juce::Graphics&, const juce::Rectangle<float>& area, const juce::Component& cell);
    // Caption of a mid-bar cell in the top strip of `area`; `area` keeps what is left below it.
    static void drawMidBarText(juce::Graphics&, const juce::String& text, juce::Rectangle<float>& area,
                               const juce::Component& cell);
    // A mid-bar caption in the current colour, centred at the top of `box` and kept clear of the
    // small buttons and icons in the cell's top corners: a caption wider than the room between them
    // is narrowed a little, then shortened with an ellipsis.
    static void drawMidBarCaption(juce::Graphics&, const juce::String& text, juce::Rectangle<float> box);

    // How far above its box the caption of an on/off switch or a tab knob is drawn, so that it sits
    // close under the control's top edge without clipping the tall letters of the face.
    static constexpr float captionRaise = 1.0f;
    // Close cross of a selected cell, or tool icon of a hovered cell that opens a sub-panel.
    static void drawClosingCross(juce::Graphics&, const juce::Component& cell, juce::Rectangle<int> bounds);

    // The shared drawings of the close cross and of the tool icon (in slider_close_icon).
    static const juce::Drawable& getCloseButtonDrawable();
    static const juce::Drawable& getToolboxIconDrawable();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(QuorinGeneralLookAndFeel)
};
} // namespace quorin
