/*
 * Draws the two custom knob kinds and builds their text boxes. drawRotarySlider,
 * createSliderTextBox and getSliderLayout each test the MidBarSlider flag before the TabSlider
 * flag, so a slider carrying both is always handled as mid-bar, and sliders with neither get
 * JUCE's behaviour. Each look comes from properties stored on the slider (muted, hovered, greyout
 * value, node id, caption indent), read when it paints, so changing a property shows only after a
 * repaint. The text boxes are CustomLabel objects whose editors take short numeric entries.
 */
#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/LookAndFeelDefinitions.h"
#include "gui/WholeValueClicks.h"

namespace quorin
{
namespace
{
using LookAndFeel = QuorinGeneralLookAndFeel;

// The colour of the mid-bar knob's value strip.
juce::Colour stripColour(const juce::Slider& slider, bool hovered, bool muted)
{
    // The order sets the priority: hover wins over selection, and selection wins over muted.
    if (hovered)
        return colours::slider_hovered_bg_slider;
    if (isSelected(slider))
        return colours::slider_active_bg_slider;
    if (muted)
        return colours::slider_disabled_bg_slider;
    return colours::slider_bg_slider;
}

// A mid-bar knob: cell background, caption, a thin value bar along the bottom, the value while
// the pointer is over the knob itself, and the close cross or tool icon.
void drawMidBarKnob(juce::Graphics& g, juce::Rectangle<int> area, float position, juce::Slider& slider)
{
    const auto hovered = isHoveredIncludingChildren(slider);
    const auto muted = getFlag(slider, sMutedIdentifier);

    auto top = area;
    // The strip takes the bottom 5 px, or the whole area if it is shorter, and the cell background
    // covers only what is left above it.
    const auto stripHeight = std::min(area.getHeight(), 5);
    const auto strip = top.removeFromBottom(stripHeight).toFloat();
    LookAndFeel::drawMidBarBackground(g, top, slider);

    g.setColour(stripColour(slider, hovered, muted));
    g.fillRect(strip);

    // A 0.5 px top border in the active border colour, drawn whatever the state.
    const auto border = std::min(strip.getHeight(), 0.5f);
    g.setColour(colours::slider_active_border);
    g.fillRect(strip.withHeight(border));

    // At position 0 no fill is drawn. Otherwise the fill is position × strip width, capped at the
    // full width, and starts below the border: at 0.25 on a 40 px strip it is 10 px wide.
    if (position != 0.0f)
    {
        g.setColour(muted     ? colours::slider_disabled_fill
                    : hovered ? colours::slider_hovered_fill
                              : colours::slider_fill);
        g.fillRect(strip.getX(), strip.getY() + border, std::min(strip.getWidth(), position * strip.getWidth()),
                   strip.getHeight() - border);
    }

    const auto textColour = muted ? colours::slider_disabled_text : colours::slider_text;
    auto rest = top.toFloat();
    // The caption row matches the combo box's, 2 px down and 11 px high. The digits use whatever
    // remains below it, shifted 2 px lower.
    rest.removeFromTop(2.0f);
    const auto caption = rest.removeFromTop(11.0f);
    g.setColour(textColour);
    LookAndFeel::drawMidBarCaption(g, slider.getName(), caption);

    // The colours above count a hovered child, but the digits need the slider's own Hovered flag
    // as well as DrawDigits.
    if (getFlag(slider, sHoveredIdentifier) && getFlag(slider, sDrawDigitsIdentifier))
    {
        g.setFont(LookAndFeel::makeFont(LookAndFeel::smallFont, 17.0f, 0.004f));
        g.drawText(slider.getTextFromValue(slider.getValue()), rest.translated(0.0f, 2.0f),
                   juce::Justification::centred, true);
    }

    // Drawn last so the cross or icon sits above the caption and digits. It is placed in the
    // slider's full bounds, not in `area`.
    LookAndFeel::drawClosingCross(g, slider, slider.getLocalBounds());
}

// The fill of a tab knob's bar: gold, pale pink for the alternative colours, or the colour of the
// equaliser node whose comb the knob tunes (which keeps its own alpha when greyed).
juce::Colour tabKnobFill(const juce::Slider& slider, juce::uint8 alpha)
{
    // The id is read through double and float before the cast to int, so a stored 2.7 gives 2. The
    // default −1, or any id past the table, fails the check below and falls back to the dial
    // colours.
    const auto nodeId = static_cast<int>(
        static_cast<float>(static_cast<double>(slider.getProperties().getWithDefault(sNodeIdIdentifier, -1))));

    if (juce::isPositiveAndBelow(nodeId, static_cast<int>(colours::mNodeColours.size())))
        return colours::mNodeColours[static_cast<size_t>(nodeId)][0];

    return (getFlag(slider, sAlternativeColorsIdentifier) ? colours::dial_special_fill : colours::dial_fill)
        .withAlpha(alpha);
}

// A tab knob: caption, and a trapezoid bar filled from the left up to a 1 px thumb.
void drawTabKnob(juce::Graphics& g, juce::Rectangle<int> area, float position, juce::Slider& slider)
{
    const auto& properties = slider.getProperties();
    // Greyed when the greyout flag is set and the value equals the stored greyout value, both
    // compared as floats, or when the slider is disabled. The default −1 matches only a value of
    // −1.
    const auto greyoutValue = static_cast<double>(properties.getWithDefault(sSliderGreyoutValueIdentifier, -1.0));
    const auto greyed = (getFlag(slider, sSliderGreyoutIdentifier) &&
                         static_cast<float>(slider.getValue()) == static_cast<float>(greyoutValue)) ||
                        !slider.isEnabled();
    // The bar and its fill drop to 0x66 alpha; the caption (0xE6) and the outline (0x80) dim less.
    const juce::uint8 alpha = greyed ? 0x66 : 0xFF;

    const auto x = static_cast<float>(area.getX());
    const auto y = static_cast<float>(area.getY());
    const auto w = static_cast<float>(area.getWidth());
    const auto h = static_cast<float>(area.getHeight());

    const auto font = LookAndFeel::makeFont(LookAndFeel::thin, 17.0f, 0.004f);
    g.setFont(font);
    g.setColour(colours::dial_label_text.withAlpha(static_cast<juce::uint8>(greyed ? 0xE6 : 0xFF)));

    // Centred over the bar, unless that reaches under a switch drawn over the knob's corner: then
    // centred in the room beside it. A caption a little too wide ("saturation") is narrowed rather
    // than cut short.
    constexpr float narrowestCaption = 0.85f;
    auto captionArea = juce::Rectangle<float>{x, y - LookAndFeel::captionRaise, w, h};
    const auto indent = static_cast<float>(static_cast<int>(properties.getWithDefault(sCaptionIndentIdentifier, 0)));
    // The indent applies only when centring would leave less margin than the indent. In a 100 px
    // knob with a 60 px caption the margin is 20, so an indent of 24 moves the caption into the 76
    // px to its right, while an indent of 16 leaves it centred.
    if (indent > 0.0f && (w - font.getStringWidthFloat(slider.getName())) / 2.0f < indent)
        captionArea.removeFromLeft(std::min(indent, w));
    // At most one line, and the text may be squeezed to 85% of its width before it is shortened.
    g.drawFittedText(slider.getName(), captionArea.getSmallestIntegerContainer(), juce::Justification::centredTop, 1,
                     narrowestCaption);

    // The bar is 9 px high, inset 16 px on each side, and centred below a top margin of up to 4
    // px. For a 100 × 30 area at y 0: margin 4, top 4 + 17 / 2 = 12.5, bottom 21.5, and x runs
    // from 16 to 84.
    const auto m = std::min(h, 4.0f);
    const auto barWidth = w - 32.0f;
    const auto left = x + 16.0f;
    const auto top = y + m + (h - m - 9.0f) / 2.0f;
    const auto bottom = top + 9.0f;

    // A trapezoid whose top edge is 5 px shorter at each end than its bottom edge.
    juce::Path outline;
    outline.startNewSubPath(left, bottom);
    outline.lineTo(left + 5.0f, top);
    outline.lineTo(left + barWidth - 5.0f, top);
    outline.lineTo(left + barWidth, bottom);
    outline.closeSubPath();

    g.setColour(colours::dial_label_background.withAlpha(alpha));
    g.fillPath(outline);

    {
        // The fill and thumb rectangles are clipped to the trapezoid, so they take on its slanted
        // ends. The saved state restores the old clip before the outline is stroked.
        juce::Graphics::ScopedSaveState clipToBar(g);
        g.reduceClipRegion(outline);

        // At 0 the thumb sits at the bar's left end and at 1 one pixel short of its right end, so
        // the 1 px line stays inside the bar. With the 68 px bar above, position 0.5 puts it at 16
        // + 67 × 0.5 = 49.5.
        const auto thumb = x + 16.0f + position * (barWidth - 1.0f);
        g.setColour(tabKnobFill(slider, alpha));
        g.fillRect(juce::Rectangle<float>{left, top, thumb - left, 9.0f});
        g.setColour(juce::Colours::black.withAlpha(alpha));
        g.fillRect(juce::Rectangle<float>{thumb, top, 1.0f, 9.0f});
    }

    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(greyed ? 0x80 : 0xFF)));
    g.strokePath(outline, juce::PathStrokeType(1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
}
} // namespace

//==============================================================================
void QuorinGeneralLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPosProportional, float rotaryStartAngle,
                                                float rotaryEndAngle, juce::Slider& slider)
{
    // Because mid-bar is tested first, a slider with both flags is drawn as a mid-bar knob. The
    // rotary angles matter only to the JUCE fallback.
    if (getFlag(slider, sMidBarSliderIdentifier))
        drawMidBarKnob(g, {x, y, width, height}, sliderPosProportional, slider);
    else if (getFlag(slider, sTabSliderIdentifier))
        drawTabKnob(g, {x, y, width, height}, sliderPosProportional, slider);
    else
        juce::LookAndFeel_V4::drawRotarySlider(g, x, y, width, height, sliderPosProportional, rotaryStartAngle,
                                               rotaryEndAngle, slider);
}

int QuorinGeneralLookAndFeel::getSliderThumbRadius(juce::Slider&)
{
    return 0;
}

juce::Label* QuorinGeneralLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    if (getFlag(slider, sMidBarSliderIdentifier))
        return createSliderTextBoxMidBar(slider);
    if (getFlag(slider, sTabSliderIdentifier))
        return createSliderTextBoxTabSlider(slider);
    return juce::LookAndFeel_V4::createSliderTextBox(slider);
}

juce::Slider::SliderLayout QuorinGeneralLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    const auto w = slider.getWidth();
    const auto h = slider.getHeight();

    // The mid-bar knob covers the whole slider and its entry box the middle 60%: for a width of 50
    // the box starts at 10 and is 30 wide.
    if (getFlag(slider, sMidBarSliderIdentifier))
        return {{0, 0, w, h},
                {static_cast<int>(0.2f * static_cast<float>(w)), 0, static_cast<int>(0.6f * static_cast<float>(w)), h}};

    if (getFlag(slider, sTabSliderIdentifier))
    {
        // The knob area ends 8 px above the bottom and the text box takes the bottom 20 px, or the
        // whole of a shorter slider, so for any slider at least 20 px tall they overlap by 12 px.
        const auto boxHeight = std::min(h, 20);
        return {{0, 0, w, std::max(h - 8, 0)}, {0, h - boxHeight, w, boxHeight}};
    }

    return juce::LookAndFeel_V2::getSliderLayout(slider);
}

//==============================================================================
juce::Label* QuorinGeneralLookAndFeel::createSliderTextBoxMidBar(juce::Slider& slider)
{
    // The label is returned raw; the slider that asked for it keeps it.
    auto* label = new CustomLabel();
    label->setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    // All four background and outline colours are set to the default Colour, so nothing frames the
    // number, idle or editing.
    for (const auto id : {juce::Label::outlineColourId, juce::Label::outlineWhenEditingColourId,
                          juce::Label::backgroundWhenEditingColourId, juce::Label::backgroundColourId})
        label->setColour(id, juce::Colour());
    label->setFont(makeFont(smallFont, 17.0f, 0.004f));
    label->setJustificationType(juce::Justification::centred);

    // A listener is added only if the slider is itself a Label::Listener; any other slider gets a
    // box that reports typed entries to no one.
    if (auto* listener = dynamic_cast<juce::Label::Listener*>(&slider))
        label->addListener(listener);

    return label;
}

juce::Label* QuorinGeneralLookAndFeel::createSliderTextBoxTabSlider(juce::Slider& slider)
{
    auto* label = new CustomLabel();
    label->setColour(juce::Label::backgroundWhenEditingColourId, juce::Colours::transparentWhite);
    label->setColour(juce::Label::outlineWhenEditingColourId, juce::Colours::transparentWhite);
    label->setColour(juce::Label::textWhenEditingColourId, juce::Colours::white);
    label->setColour(juce::Label::backgroundColourId, juce::Colour());
    label->setColour(juce::Label::outlineColourId, juce::Colour());
    label->setColour(juce::Label::textColourId, colours::dial_value_text);
    // The slider's FontType face, or the small face when the property is absent, at 17 px with no
    // extra kerning. textWasChanged switches to it for values.
    label->mValueFont = getFontFromProperty(slider, smallFont).withHeight(17.0f).withExtraKerningFactor(0.0f);
    label->mFontFollowsText = true;
    label->setJustificationType(juce::Justification::centred);
    return label;
}

juce::TextEditor* QuorinGeneralLookAndFeel::CustomLabel::createEditorComponent()
{
    auto* textEditor = juce::Label::createEditorComponent();
    textEditor->setJustification(juce::Justification::centred);
    textEditor->setColour(juce::TextEditor::highlightedTextColourId, juce::Colours::white);
    textEditor->setColour(juce::TextEditor::textColourId, juce::Colours::white);
    textEditor->setColour(juce::TextEditor::highlightColourId,
                          juce::Colours::white.withAlpha(static_cast<juce::uint8>(3)));
    for (const auto id : {juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId,
                          juce::TextEditor::backgroundColourId})
        textEditor->setColour(id, juce::Colour());
    // Limits entries to six characters drawn from the digits, the minus sign and the point; the
    // order of those characters is not checked here.
    textEditor->setInputRestrictions(6, "-.0987654321");
    textEditor->setMultiLine(false);
    textEditor->setReadOnly(false);
    textEditor->setSelectAllWhenFocused(true);
    // The box opens on a single click: the second click of a double-click must not put the caret
    // into the old value.
    textEditor->addMouseListener(&WholeValueClicks::instance(), false);
    return textEditor;
}

void QuorinGeneralLookAndFeel::CustomLabel::textWasChanged()
{
    if (!mFontFollowsText)
        return;

    // Runs on every text change. It compares exactly against "off " with its trailing space and
    // picks the font for whichever text is now shown.
    setFont(getText() == "off " ? makeFont(book, 16.0f, 0.0f) : mValueFont);
}
} // namespace quorin
