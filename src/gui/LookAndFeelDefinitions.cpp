/*
 * Draws the editor's buttons and mid-bar cells and hands out its fonts and icons. The seven font
 * faces are built once from embedded data on first request, and the constructor makes the book
 * face the default look-and-feel's sans-serif face. drawButtonText picks one of six styles by the
 * button's type property, 0 when unset, and draws nothing for other values. The mid-bar helpers
 * share background, caption and close-cross drawing, coloured by hover, selected, sub-panel and
 * muted flags kept as component properties.
 */
#include "gui/LookAndFeelDefinitions.h"

#include "gui/Colours.h"
#include "gui/ComponentProperties.h"
#include "gui/EmbeddedFonts.h"
#include "gui/EmbeddedTypeface.h"
#include "gui/OnOffSwitch.h"
#include "gui/SharedUntilShutdown.h"
#include "gui/SyncSwitch.h"
#include "gui/VectorArt.h"

#include <array>
#include <cmath>

namespace quorin
{
namespace
{
using LookAndFeel = QuorinGeneralLookAndFeel;

// The seven faces, made from the embedded TrueType files the first time a font is asked for (without
// a look at the system's fonts).
struct EmbeddedFaces
{
    EmbeddedFaces()
    {
        // Entries follow the font roles in index order; the constructor reads faces[book] as the
        // book face, so swapping entries swaps the faces every caller gets.
        const std::array<std::pair<const char*, int>, LookAndFeel::numFonts> files{{
            {BinaryData::small_ttf, BinaryData::small_ttfSize},
            {BinaryData::medium_ttf, BinaryData::medium_ttfSize},
            {BinaryData::large_ttf, BinaryData::large_ttfSize},
            {BinaryData::book_ttf, BinaryData::book_ttfSize},
            {BinaryData::light_ttf, BinaryData::light_ttfSize},
            {BinaryData::thin_ttf, BinaryData::thin_ttfSize},
            {BinaryData::hairline_ttf, BinaryData::hairline_ttfSize},
        }};

        // A face that cannot be made stays null; FontArray then hands out a default juce::Font for
        // it.
        for (size_t i = 0; i < files.size(); ++i)
            faces[i] = makeEmbeddedTypeface(files[i].first, static_cast<size_t>(files[i].second));
    }

    std::array<juce::Typeface::Ptr, LookAndFeel::numFonts> faces;
};

// The close cross and the tool icon, made once for every editor of the process.
struct LookAndFeelArt
{
    std::unique_ptr<juce::Drawable> mCloseButton = vector_art::makeDrawable(BinaryData::close_svg);
    std::unique_ptr<juce::Drawable> mToolboxIcon =
        vector_art::makeRecoloured(BinaryData::toolbox_svg, juce::Colours::black, colours::slider_close_icon);
};

const LookAndFeelArt& getArt()
{
    // Every look-and-feel and every drawing helper reads the icons through this one accessor.
    return afw::gui::SharedUntilShutdown<LookAndFeelArt>::get();
}

juce::Colour dotColour(const juce::Button& button)
{
    return button.getToggleState() ? colours::dot_icon_active : colours::dot_icon_fill;
}

// A disc of diameter `size` centred on `centre`.
void fillDisc(juce::Graphics& g, juce::Point<float> centre, float size)
{
    // fillEllipse takes a top-left corner, so half the size comes off each axis: centre (10, 8)
    // and size 6 give a box at (7, 5).
    g.fillEllipse(centre.x - size * 0.5f, centre.y - size * 0.5f, size, size);
}

// Style 0: a mid-bar caption cell.
void drawMidBarCaptionCell(juce::Graphics& g, juce::TextButton& button)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());

    LookAndFeel::drawMidBarBackground(g, button.getLocalBounds(), button);
    // The caption area leaves 2 px above and below; std::max keeps sizes non-negative for cells
    // shorter than 4 px.
    juce::Rectangle<float> captionArea{0.0f, 2.0f, std::max(w, 0.0f), std::max(h - 4.0f, 0.0f)};
    LookAndFeel::drawMidBarText(g, button.getButtonText(), captionArea, button);
    LookAndFeel::drawClosingCross(g, button, button.getLocalBounds());
}

// Style 1: a small dot with a white rim, coloured by the toggle state.
void drawDot(juce::Graphics& g, juce::TextButton& button)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());
    // A 20 × 12 button gives x = 4 + 5 = 9 and y = 3; the 5 px disc inset by 0.5 leaves a
    // half-pixel white rim.
    const auto x = 4.0f + std::max(w - 10.0f, 0.0f) / 2.0f;
    const auto y = std::max(h, 0.0f) / 2.0f - 3.0f;

    g.setColour(juce::Colours::white);
    g.fillEllipse(x, y, 6.0f, 6.0f);
    g.setColour(dotColour(button));
    g.fillEllipse(x + 0.5f, y + 0.5f, 5.0f, 5.0f);
}

// Style 2: a top-bar button, caption right-aligned before a dot at the right edge.
void drawTopBarButton(juce::Graphics& g, juce::TextButton& button)
{
    // A disabled button draws all its parts at 40% opacity.
    const auto alpha = button.isEnabled() ? 1.0f : 0.4f;
    auto area = button.getLocalBounds().toFloat();
    // From the right: a 7 px margin, the 5 px dot box, a 4 px gap, the rest for the caption;
    // getTopButtonWidth reserves these same 16 px.
    area.removeFromRight(7.0f);
    const auto dotBox = area.removeFromRight(5.0f);
    area.removeFromRight(4.0f);

    g.setFont(
        LookAndFeel::getFontFromProperty(button, LookAndFeel::book).withHeight(11.0f).withExtraKerningFactor(0.02f));
    g.setColour(colours::topbar_text.withMultipliedAlpha(alpha));
    g.drawText(button.getButtonText(), area, juce::Justification::centredRight, true);

    g.setColour(juce::Colours::white.withMultipliedAlpha(alpha));
    fillDisc(g, dotBox.getCentre(), 5.0f);
    g.setColour(dotColour(button).withMultipliedAlpha(alpha));
    g.fillEllipse(dotBox.getCentreX() - 2.0f, dotBox.getCentreY() - 2.0f, 4.0f, 4.0f);
}

// Style 3: a mid-bar cell with caption and a dot.
void drawMidBarDotCell(juce::Graphics& g, juce::TextButton& button)
{
    const auto w = static_cast<float>(button.getWidth());
    const auto h = static_cast<float>(button.getHeight());

    LookAndFeel::drawMidBarBackground(g, button.getLocalBounds(), button);

    const auto m = std::min(w, 15.0f);
    // A 60 × 20 cell gives m = 15, x = 60 − 15 − 12 + 2.5 = 35.5 and y = 16, in the cell's lower
    // right.
    const juce::Point<float> centre{w - m - 12.0f + std::max(m - 10.0f, 0.0f) / 2.0f, std::max(h, 0.0f) / 2.0f + 6.0f};
    g.setColour(juce::Colours::white);
    fillDisc(g, centre, 6.0f);
    g.setColour(dotColour(button));
    fillDisc(g, centre, 5.0f);

    // The caption starts at most 2 px down, less in cells lower than 2 px.
    const auto t = std::min(h, 2.0f);
    juce::Rectangle<float> captionArea{0.0f, t, w, h - t};
    LookAndFeel::drawMidBarText(g, button.getButtonText(), captionArea, button);
}

// Style 4: an on/off switch, its name above "ON" | "OFF" with the word of the current state gold.
void drawOnOffSwitch(juce::Graphics& g, juce::TextButton& button)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    g.setFont(LookAndFeel::makeFont(LookAndFeel::light, 17.0f, 0.0f));
    g.setColour(colours::dial_label_text);
    g.drawText(button.getName(),
               juce::Rectangle<float>(0.0f, -LookAndFeel::captionRaise, static_cast<float>(w), static_cast<float>(h)),
               juce::Justification::centredTop, true);

    const auto& art = OnOffSwitch::getDrawables();
    // Without all its art the switch shows only its name.
    if (art.mOnGrey == nullptr || art.mOnGold == nullptr || art.mOffGrey == nullptr || art.mOffGold == nullptr ||
        art.mSeparator == nullptr)
        return;

    const auto on = button.getToggleState();
    // The separator stands at the middle, found with integer halving; ON ends 2 px left of it and
    // OFF starts 4 px right, each at 90% of its art's size, 25 px down.
    const auto xs = static_cast<float>(w / 2 + 1);
    art.mSeparator->draw(g, 1.0f, juce::AffineTransform::translation(xs, 25.0f));

    const auto onSize = art.mOnGold->getDrawableBounds();
    (on ? art.mOnGold : art.mOnGrey)
        ->drawWithin(g, {xs - onSize.getWidth() - 2.0f, 25.0f, 0.9f * onSize.getWidth(), 0.9f * onSize.getHeight()},
                     juce::RectanglePlacement::centred, 1.0f);

    const auto offSize = art.mOffGrey->getDrawableBounds();
    (on ? art.mOffGrey : art.mOffGold)
        ->drawWithin(g, {xs + 4.0f, 25.0f, 0.9f * offSize.getWidth(), 0.9f * offSize.getHeight()},
                     juce::RectanglePlacement::centred, 1.0f);
}

// Style 5: the metronome of a sync switch at its natural size in the top-left corner.
void drawSyncSwitch(juce::Graphics& g, juce::TextButton& button)
{
    const auto& art = SyncSwitch::getDrawables();
    if (art.mMetronomeOn == nullptr || art.mMetronomeOff == nullptr)
        return;

    // The on image's bounds size both states.
    const auto size = art.mMetronomeOn->getDrawableBounds();
    (button.getToggleState() ? art.mMetronomeOn : art.mMetronomeOff)
        ->drawWithin(g, {0.0f, 0.0f, size.getWidth(), size.getHeight()}, juce::RectanglePlacement::centred, 1.0f);
}

template<typename Value>
void fillMidBarBackground(juce::Graphics& g, const juce::Rectangle<Value>& area, const juce::Component& cell)
{
    // Hover wins over selection; the hovered colour also depends on whether the cell opens a
    // sub-panel.
    if (isHoveredIncludingChildren(cell))
        g.setColour(getFlag(cell, sSubPanelIdentifier) ? colours::slider_hovered_bg_top
                                                       : colours::slider_hovered_bg_top_no_subpanel);
    else
        g.setColour(isSelected(cell) ? colours::slider_active_bg_top : colours::slider_bg_top);

    g.fillRect(area);
}
} // namespace

bool isSelected(const juce::Component& component)
{
    return getFlag(component, sSelectedTab);
}

bool isHoveredIncludingChildren(const juce::Component& component)
{
    // A cell counts as hovered when it or a direct child carries the hover flag; deeper children
    // are not checked.
    if (getFlag(component, sHoveredIdentifier))
        return true;

    for (auto* child : component.getChildren())
        if (getFlag(*child, sHoveredIdentifier))
            return true;

    return false;
}

//==============================================================================
juce::Font QuorinGeneralLookAndFeel::FontArray::operator[](int index) const
{
    // Asserts in debug builds; otherwise the index is clamped, so −1 gives the first face and 9
    // the last.
    jassert(juce::isPositiveAndBelow(index, size()));

    const auto& face = afw::gui::SharedUntilShutdown<EmbeddedFaces>::get()
                           .faces[static_cast<size_t>(juce::jlimit(0, size() - 1, index))];

    // A face that failed to load gives JUCE's default font, which the constructor points at the
    // book face when that face exists.
    return face != nullptr ? juce::Font(face) : juce::Font();
}

juce::Font QuorinGeneralLookAndFeel::makeFont(int index, float height, float extraKerning)
{
    return sFontArray[index].withHeight(height).withExtraKerningFactor(extraKerning);
}

juce::Font QuorinGeneralLookAndFeel::getFontFromProperty(const juce::Component& component, int defaultIndex)
{
    // A font index stored on the component picks the face; a value outside the face count falls
    // back to defaultIndex.
    const auto index = static_cast<int>(component.getProperties().getWithDefault(sFontIdentifier, defaultIndex));
    return sFontArray[juce::isPositiveAndBelow(index, FontArray::size()) ? index : defaultIndex];
}

//==============================================================================
QuorinGeneralLookAndFeel::QuorinGeneralLookAndFeel()
{
    // The shared art is made by the first look-and-feel and kept; later ones find it made.
    getArt();

    // JUCE resolves every font that names no face of its own (a default juce::Font) through its
    // default look-and-feel, which would read the system's fonts for it. Some drawing reaches that
    // look-and-feel whatever the editor sets: JUCE hands a popup menu that it closes (from a combo
    // box, or every menu at once when a host closes the editor) back to it before the window's last
    // paint, and its own windows use it. Its default face is the book face, so every such font is
    // one of ours.
    if (const auto& bookFace = afw::gui::SharedUntilShutdown<EmbeddedFaces>::get().faces[book])
        juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypeface(bookFace);
}

QuorinGeneralLookAndFeel::~QuorinGeneralLookAndFeel() = default;

const juce::Drawable& QuorinGeneralLookAndFeel::getCloseButtonDrawable()
{
    return *getArt().mCloseButton;
}

const juce::Drawable& QuorinGeneralLookAndFeel::getToolboxIconDrawable()
{
    return *getArt().mToolboxIcon;
}

//==============================================================================
void QuorinGeneralLookAndFeel::drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) {}

void QuorinGeneralLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // A button without the type property draws as a caption cell; values outside 0 to 5 draw
    // nothing.
    switch (static_cast<int>(button.getProperties().getWithDefault(sButtonTypeIdentifier, 0)))
    {
        case 0:
            drawMidBarCaptionCell(g, button);
            break;
        case 1:
            drawDot(g, button);
            break;
        case 2:
            drawTopBarButton(g, button);
            break;
        case 3:
            drawMidBarDotCell(g, button);
            break;
        case 4:
            drawOnOffSwitch(g, button);
            break;
        case 5:
            drawSyncSwitch(g, button);
            break;
        default:
            break;
    }
}

juce::CaretComponent* QuorinGeneralLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    // The component that asked for the caret owns the returned object.
    auto* caret = new juce::CaretComponent(keyFocusOwner);
    caret->setColour(juce::CaretComponent::caretColourId, juce::Colours::white);
    return caret;
}

int QuorinGeneralLookAndFeel::getTopButtonWidth(const juce::Button& button)
{
    const auto font = getFontFromProperty(button, book).withHeight(11.0f).withExtraKerningFactor(0.02f);
    // Caption width rounded up plus the 16 px drawTopBarButton keeps right of the caption: a 30.2
    // px caption gives 31 + 16 = 47.
    return static_cast<int>(std::ceil(font.getStringWidthFloat(button.getButtonText()))) + 16;
}

//==============================================================================
void QuorinGeneralLookAndFeel::drawMidBarBackground(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                    const juce::Component& cell)
{
    // Both overloads share one template, so int and float areas fill alike.
    fillMidBarBackground(g, area, cell);
}

void QuorinGeneralLookAndFeel::drawMidBarBackground(juce::Graphics& g, const juce::Rectangle<float>& area,
                                                    const juce::Component& cell)
{
    fillMidBarBackground(g, area, cell);
}

void QuorinGeneralLookAndFeel::drawMidBarText(juce::Graphics& g, const juce::String& text, juce::Rectangle<float>& area,
                                              const juce::Component& cell)
{
    g.setColour(getFlag(cell, sMutedIdentifier) ? colours::slider_disabled_text : colours::slider_text);
    // The caption strip, at most 11.5 px, comes off the top of the caller's area, which is passed
    // by reference and keeps the rest.
    drawMidBarCaption(g, text, area.removeFromTop(std::min(11.5f, area.getHeight())));
}

void QuorinGeneralLookAndFeel::drawMidBarCaption(juce::Graphics& g, const juce::String& text,
                                                 juce::Rectangle<float> box)
{
    // The bypass button takes the left corner and the close cross or tool icon the right one.
    constexpr float cornerWidth = 13.0f;
    constexpr float narrowestScale = 0.8f;

    // Each side gives up 13 px or a quarter of the width, whichever is less: 100 px leaves 74, 40
    // px leaves 20. An empty room draws nothing.
    const auto room = box.reduced(std::min(cornerWidth, box.getWidth() / 4.0f), 0.0f).toNearestInt();
    if (room.isEmpty())
        return;

    g.setFont(makeFont(book, 11.5f, 0.005f));
    // One line, squeezed to 80% of its width before it is cut short.
    g.drawFittedText(text, room, juce::Justification::centredTop, 1, narrowestScale);
}

void QuorinGeneralLookAndFeel::drawClosingCross(juce::Graphics& g, const juce::Component& cell,
                                                juce::Rectangle<int> bounds)
{
    const auto b = bounds.toFloat();
    // A cell without a name has its cross 2 px further right.
    const auto offset = cell.getName().isEmpty() ? 3.0f : 1.0f;
    const auto t = std::min(b.getHeight(), 2.0f);
    const auto stripHeight = std::min(b.getHeight() - t, 11.5f);
    const auto rightWidth = std::min(b.getWidth(), 17.0f);
    // For bounds 60 × 20 on a named cell: t = 2, strip 11.5, right width 17, so the box starts at
    // x = 43 + 5 + 1 = 49 and y = 2 + 2.25 − 0.65 = 3.6.
    const juce::Rectangle<float> crossBox{b.getX() + b.getWidth() - rightWidth + (rightWidth - 7.0f) / 2.0f + offset,
                                          b.getY() + t + (stripHeight - 7.0f) / 2.0f - 0.65f, 7.0f, 6.65f};

    const auto& art = getArt();

    // A selected cell shows the close cross; a hovered cell with a sub-panel shows the slightly
    // larger tool icon instead; any other cell shows neither.
    if (isSelected(cell))
    {
        if (art.mCloseButton != nullptr)
            art.mCloseButton->drawWithin(g, crossBox, juce::RectanglePlacement::stretchToFit, 1.0f);
    }
    else if (isHoveredIncludingChildren(cell) && getFlag(cell, sSubPanelIdentifier))
    {
        if (art.mToolboxIcon != nullptr)
            art.mToolboxIcon->drawWithin(g, {crossBox.getX() - 1.0f, crossBox.getY() - 0.5f, 9.0f, 8.65f},
                                         juce::RectanglePlacement::stretchToFit, 1.0f);
    }
}
} // namespace quorin
