/*
 * Paints the editor's fixed background art into images. paintFullBackground sizes an image at
 * fullScale times the editor's design size, fills it with the base tone and paints the bands from
 * EditorLayout::compute in turn: header, equaliser screen, mid bar, tab panels and preset bar.
 * paintActiveTabBackground paints the selected tab's panel on its own, into an image of
 * tabActiveWidth by tabActiveHeight. Every painter draws in design units and lets the Graphics
 * transform map them to pixels. Both images get the same fixed grain once their Graphics context
 * is gone, so the same image comes out on every run.
 */
#include "BackgroundArt.h"

#include "editor/EditorLayout.h"
#include "gui/Colours.h"
#include "gui/LookAndFeelDefinitions.h"

#include <cstdint>

namespace quorin::art
{
namespace
{
// The faceplate of a well-used tape machine: warm near-blacks, worn brass and the cream of old
// tape labels, with the editor's own red and gold as accents.
namespace tone
{
const juce::Colour base{0xFF1C1816};
// The entries bound by reference alias the editor's colour constants, so the art follows any
// change to them; the rest belong to the art alone.
const juce::Colour& baseDeep = colours::window_margin;
const juce::Colour faceplateTop{0xFF2B2521};
const juce::Colour faceplateBottom{0xFF1E1A17};
const juce::Colour screen{0xFF110E0D};
const juce::Colour screenGlow{0xFF2A1A1A};
const juce::Colour cell{0xFF221E1B};
const juce::Colour cellEdge{0xFF2E2925};
const juce::Colour panelTop{0xFF221E1B};
const juce::Colour panelBottom{0xFF1A1715};
const juce::Colour activePanelTop{0xFF2A2320};
const juce::Colour activePanelBottom{0xFF201B18};
const juce::Colour brass{0xFF8C7042};
const juce::Colour brassDim{0xFF5E4B2F};
// A faint tone that is also drawn at multiplied alpha: twice as strong on well rims, one and a
// half times on panel frames.
const juce::Colour highlight{0x14FFF0DC};
const juce::Colour shadow{0x66000000};
const juce::Colour maker{0xFFA39883};
const juce::Colour& name = colours::preset_text;
const juce::Colour& accent = colours::dial_fill;
const juce::Colour& tapeRed = colours::slider_fill;
} // namespace tone

using LookAndFeel = QuorinGeneralLookAndFeel;

// A plate raised from its surroundings: soft shadow below, light catching its top edge.
void drawRaisedPlate(juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour top, juce::Colour bottom)
{
    g.setColour(tone::shadow);
    // The shadow sits 0.6 units lower and 0.3 wider on every side, and is drawn first so the plate
    // covers all of it but its lower fringe.
    g.fillRoundedRectangle(box.translated(0.0f, 0.6f).expanded(0.3f), corner);

    g.setGradientFill(juce::ColourGradient::vertical(top, box.getY(), bottom, box.getBottom()));
    g.fillRoundedRectangle(box, corner);

    g.setColour(tone::cellEdge);
    g.drawRoundedRectangle(box.reduced(0.25f), corner, 0.5f);
    g.setColour(tone::highlight);
    // A half-unit line half a unit below the top, inset by the corner radius at each end so it
    // stays off the rounded corners.
    g.fillRect(box.withHeight(0.5f).reduced(corner, 0.0f).translated(0.0f, 0.5f));
}

// A well sunk into the plate: dark, with its shadow on the top edge and light on the bottom one.
void drawSunkenWell(juce::Graphics& g, juce::Rectangle<float> box, float corner, juce::Colour fill)
{
    g.setColour(fill);
    g.fillRoundedRectangle(box, corner);

    // The inner shadow fades out 4 units below the top whatever the well's height, so tall and
    // short wells get the same lip.
    g.setGradientFill(juce::ColourGradient::vertical(juce::Colours::black.withAlpha(0.55f), box.getY(),
                                                     juce::Colours::transparentBlack, box.getY() + 4.0f));
    g.fillRoundedRectangle(box, corner);

    g.setColour(tone::highlight.withMultipliedAlpha(2.0f));
    // A faint ring drawn 0.4 outside and 0.3 lower shows mostly below the well; the black outline
    // drawn after it covers the rest.
    g.drawRoundedRectangle(box.expanded(0.4f).translated(0.0f, 0.3f), corner, 0.5f);
    g.setColour(juce::Colours::black.withAlpha(0.7f));
    g.drawRoundedRectangle(box, corner, 0.6f);
}

void drawScrew(juce::Graphics& g, juce::Point<float> centre, float radius, float slotAngle)
{
    const auto head = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setColour(tone::shadow);
    g.fillEllipse(head.translated(0.0f, 0.5f).expanded(0.4f));
    // A diagonal gradient from the head's top-left corner to its bottom-right one, so the light
    // falls from the top left.
    g.setGradientFill(juce::ColourGradient(juce::Colour(0xFF6E6357), head.getX(), head.getY(), juce::Colour(0xFF2C2622),
                                           head.getRight(), head.getBottom(), false));
    g.fillEllipse(head);

    juce::Path slot;
    // The slot is centred on the origin so that the rotation turns it about its own middle before
    // it is moved to `centre`; at radius 3.2 it is 5.12 by about 0.9 units.
    slot.addRectangle(-radius * 0.8f, -radius * 0.14f, radius * 1.6f, radius * 0.28f);
    g.setColour(juce::Colour(0xFF15110F));
    g.fillPath(slot, juce::AffineTransform::rotation(slotAngle).translated(centre));
}

// A tape reel seen from the front: rim, three windows between the spokes, hub.
void drawReel(juce::Graphics& g, juce::Point<float> centre, float radius, float turn)
{
    const auto disc = juce::Rectangle<float>(radius * 2.0f, radius * 2.0f).withCentre(centre);
    g.setColour(tone::brassDim);
    g.drawEllipse(disc, 0.9f);

    juce::Path windows;
    for (int i = 0; i < 3; ++i)
    {
        // The three windows start a third of a turn apart, offset by `turn`. Each spans 1.5
        // radians after a 0.25 inset, leaving spokes of about 0.59 radians between them; the 0.42
        // inner proportion makes each one a ring segment instead of a wedge.
        const float start = turn + static_cast<float>(i) * juce::MathConstants<float>::twoPi / 3.0f;
        juce::Path window;
        window.addPieSegment(disc.reduced(radius * 0.18f), start + 0.25f, start + 1.75f, 0.42f);
        windows.addPath(window);
    }
    g.setColour(tone::brass.withAlpha(0.85f));
    g.fillPath(windows);

    g.setColour(tone::brass);
    // The hub is half the reel's radius across, with a hole a fifth of it across in the deep base
    // tone.
    g.fillEllipse(juce::Rectangle<float>(radius * 0.5f, radius * 0.5f).withCentre(centre));
    g.setColour(tone::baseDeep);
    g.fillEllipse(juce::Rectangle<float>(radius * 0.2f, radius * 0.2f).withCentre(centre));
}

void paintHeader(juce::Graphics& g, juce::Rectangle<float> band)
{
    g.setGradientFill(
        juce::ColourGradient::vertical(tone::faceplateTop, band.getY(), tone::faceplateBottom, band.getBottom()));
    g.fillRect(band);

    // Worn brass trim along the bottom edge, with the shadow it casts.
    g.setColour(tone::brassDim);
    // The trim is a 0.6-unit strip starting one unit above the bottom edge; the shadow fills the
    // last 0.4 units below it.
    g.fillRect(band.withTop(band.getBottom() - 1.0f).withHeight(0.6f));
    g.setColour(juce::Colours::black.withAlpha(0.5f));
    g.fillRect(band.withTop(band.getBottom() - 0.4f).withHeight(0.4f));

    const float middle = band.getCentreY();
    // One screw sits 9 units in from each side on the band's centre line, their slots at different
    // angles so they don't look stamped.
    drawScrew(g, {band.getX() + 9.0f, middle}, 3.2f, 0.6f);
    drawScrew(g, {band.getRight() - 9.0f, middle}, 3.2f, 2.2f);

    // Two reels with the tape running between them.
    const juce::Point<float> leftReel{band.getX() + 34.0f, middle};
    // The reels stand 36 units apart with a radius of 13, leaving 10 units between their rims. The
    // tape line runs along their bottoms and is drawn before them, so the reels overlap its ends.
    const juce::Point<float> rightReel{band.getX() + 70.0f, middle};
    const float reelRadius = 13.0f;
    g.setColour(tone::tapeRed.withAlpha(0.8f));
    g.drawLine(leftReel.x, middle + reelRadius - 0.6f, rightReel.x, middle + reelRadius - 0.6f, 1.0f);
    drawReel(g, leftReel, reelRadius, 0.3f);
    drawReel(g, rightReel, reelRadius, 1.2f);

    // The product's name, and the maker's on the right.
    const auto nameFont = LookAndFeel::makeFont(LookAndFeel::light, 30.0f, 0.04f);
    const auto numberFont = LookAndFeel::makeFont(LookAndFeel::medium, 30.0f, 0.0f);
    const juce::String name("Vornalt");
    const juce::String number("2");
    // The name starts at 96, clear of the right reel, whose rim ends at 83.
    const float nameX = band.getX() + 96.0f;
    const float nameWidth = nameFont.getStringWidthFloat(name);
    // One unit short of the band's height keeps the text's box off the brass trim.
    const auto nameBox = juce::Rectangle<float>(nameX, band.getY(), nameWidth + 2.0f, band.getHeight() - 1.0f);

    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.setFont(nameFont);
    // Each text is drawn twice: first in translucent black 0.8 units lower as a drop shadow, then
    // in its colour on top.
    g.drawText(name, nameBox.translated(0.0f, 0.8f), juce::Justification::centredLeft, false);
    g.setColour(tone::name);
    g.drawText(name, nameBox, juce::Justification::centredLeft, false);

    // The number box starts 6 units after the name's measured width plus its 2-unit margin.
    const auto numberBox = nameBox.withX(nameBox.getRight() + 6.0f).withWidth(24.0f);
    g.setFont(numberFont);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    g.drawText(number, numberBox.translated(0.0f, 0.8f), juce::Justification::centredLeft, false);
    g.setColour(tone::accent);
    g.drawText(number, numberBox, juce::Justification::centredLeft, false);

    const juce::String maker("Quorin Audio");
    const auto makerFont = LookAndFeel::makeFont(LookAndFeel::medium, 11.0f, 0.16f);
    g.setFont(makerFont);
    g.setColour(tone::maker);
    // The maker's text is right-justified 24 units in from the band's right edge and kept off the
    // trim.
    const auto makerBox = band.withTrimmedRight(24.0f).withTrimmedBottom(1.0f);
    g.drawText(maker, makerBox, juce::Justification::centredRight, false);

    // A thin red rule under the maker's name, like the stripe on a tape box.
    const float makerWidth = makerFont.getStringWidthFloat(maker);
    g.setColour(tone::tapeRed);
    // The rule starts at the left edge of the right-justified text, found from its measured width,
    // runs for 35% of that width and sits 9 units below the centre line.
    g.fillRect(juce::Rectangle<float>(makerBox.getRight() - makerWidth, middle + 9.0f, makerWidth * 0.35f, 1.0f));
}

void paintEqualiserScreen(juce::Graphics& g, juce::Rectangle<float> band)
{
    // The screen fills the whole band: the equaliser graph and its spectrum reach every edge of it.
    const auto screen = band;
    // A square corner, since the screen reaches every edge of its band.
    drawSunkenWell(g, screen, 0.0f, tone::screen);

    // A faint warm light from below, as from valves behind the glass.
    g.setGradientFill(juce::ColourGradient::vertical(tone::screenGlow.withAlpha(0.0f), screen.getY(),
                                                     tone::screenGlow.withAlpha(0.3f), screen.getBottom()));
    // Inset by one unit so the glow leaves the well's outline visible.
    g.fillRect(screen.reduced(1.0f));
}

void paintMidBar(juce::Graphics& g, const EditorLayout& layout)
{
    const auto band = layout.bands[EditorLayout::midBar].toFloat();
    g.setGradientFill(juce::ColourGradient::vertical(tone::base, band.getY(), tone::baseDeep, band.getBottom()));
    g.fillRect(band);

    auto cell = [&](juce::Rectangle<int> box)
    {
        // Empty boxes are skipped. Each plate is inset half a unit on every side, and its top is
        // 8% brighter than its bottom.
        if (!box.isEmpty())
            drawRaisedPlate(g, box.toFloat().reduced(0.5f), 3.0f, tone::cell.brighter(0.08f), tone::cell);
    };
    for (const auto& box : layout.midBarKnobs)
        cell(box);
    for (const auto& box : layout.midBarCells)
        cell(box);
    cell(layout.oversamplingBox);
}

void paintPanel(juce::Graphics& g, juce::Rectangle<float> panel, juce::Colour top, juce::Colour bottom, float unit)
{
    g.setGradientFill(juce::ColourGradient::vertical(top, panel.getY(), bottom, panel.getBottom()));
    g.fillRect(panel);

    // An engraved frame just inside the edge.
    const auto frame = panel.reduced(4.0f * unit);
    // `unit` scales the frame's inset, corner and line widths together; both callers pass 1.
    g.setColour(juce::Colours::black.withAlpha(0.55f));
    g.drawRoundedRectangle(frame, 4.0f * unit, 1.0f * unit);
    g.setColour(tone::highlight.withMultipliedAlpha(1.5f));
    // A lighter copy of the frame 0.8 units lower makes it read as engraved, not raised.
    g.drawRoundedRectangle(frame.translated(0.0f, 0.8f * unit), 4.0f * unit, 0.6f * unit);
}

void paintTabBand(juce::Graphics& g, juce::Rectangle<float> band)
{
    paintPanel(g, band, tone::panelTop, tone::panelBottom, 1.0f);
    for (const auto& corner : {band.getTopLeft(), band.getTopRight(), band.getBottomLeft(), band.getBottomRight()})
    {
        // dx and dy point from each corner toward the centre, so each screw sits 9 units in on
        // both axes. The top-left and bottom-right corners (dx*dy > 0) get one slot angle, the
        // other two another.
        const float dx = corner.x < band.getCentreX() ? 9.0f : -9.0f;
        const float dy = corner.y < band.getCentreY() ? 9.0f : -9.0f;
        drawScrew(g, corner.translated(dx, dy), 2.2f, dx * dy > 0.0f ? 0.4f : 1.9f);
    }
}

void paintPresetBar(juce::Graphics& g, const EditorLayout& layout)
{
    const auto band = layout.bands[EditorLayout::presetBar].toFloat();
    // A preset bar the layout gives no room gets no art at all.
    if (band.isEmpty())
        return;

    g.setGradientFill(juce::ColourGradient::vertical(tone::base, band.getY(), tone::baseDeep, band.getBottom()));
    g.fillRect(band);
    g.setColour(juce::Colours::black.withAlpha(0.6f));
    // A dark 0.8-unit line along the top edge parts this bar from the tab panels above it.
    g.fillRect(band.withHeight(0.8f));

    // The label window between the stepping buttons and the file buttons, like a cassette label.
    const auto next = layout.presetButtons[EditorLayout::nextPreset].toFloat();
    const auto load = layout.presetButtons[EditorLayout::loadPreset].toFloat();
    const float inset = 10.0f;
    // The window is centred on the band, and its half-width is the smaller of the two gaps left
    // after a 10-unit inset from each button. Example: centre 400, next button ending at 300, load
    // button starting at 520 gives min(90, 110) = 90, so the window spans 310 to 490.
    const float halfWidth =
        std::min(band.getCentreX() - (next.getRight() + inset), (load.getX() - inset) - band.getCentreX());
    const auto window = juce::Rectangle<float>(band.getCentreX() - halfWidth, band.getY() + 4.0f, 2.0f * halfWidth,
                                               band.getHeight() - 7.0f);
    drawSunkenWell(g, window, 3.0f, tone::screen);
    g.setColour(tone::brassDim.withAlpha(0.5f));
    g.drawRoundedRectangle(window.expanded(1.2f), 4.0f, 0.5f);

    // One well for the two stepping buttons, one for each file button.
    const auto previous = layout.presetButtons[EditorLayout::previousPreset].toFloat();
    const auto save = layout.presetButtons[EditorLayout::savePreset].toFloat();
    // The two stepping buttons share one well through the union of their boxes; load and save get
    // one each.
    for (const auto& well : {previous.getUnion(next), load, save})
        drawSunkenWell(g, well.expanded(1.5f), 3.0f, tone::baseDeep.darker(0.3f));
}

// Grain of brushed metal: small variations along each row, the same for every run.
void addGrain(juce::Image& image, float amount)
{
    // This writes pixels directly, which is why the callers close their Graphics scope before the
    // grain pass.
    juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readWrite);
    // A fixed seed, so the grain is the same pattern every time the art is built.
    std::uint32_t seed = 0x51ED270Bu;
    auto next = [&seed]
    {
        // A linear congruential step modulo 2^32 through unsigned wraparound. Its top 24 bits are
        // scaled to [0, 1) and shifted to [-0.5, 0.5).
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) - 0.5f;
    };

    for (int y = 0; y < pixels.height; ++y)
    {
        // The drift restarts at zero on each row. It keeps 92% of itself and takes 8% of new noise
        // per pixel, giving slow streaks along the row, as on brushed metal.
        float drift = 0.0f;
        for (int x = 0; x < pixels.width; ++x)
        {
            drift = drift * 0.92f + next() * 0.08f;
            // The drift stays within ±0.5 and the per-pixel noise within ±0.4, so with amount 1
            // each channel moves by at most about 3.4 levels.
            const float delta = (drift * 6.0f + next() * 0.8f) * amount;
            const auto colour = pixels.getPixelColour(x, y);
            auto shift = [delta](juce::uint8 channel)
            { return static_cast<juce::uint8>(juce::jlimit(0, 255, juce::roundToInt(channel + delta))); };
            pixels.setPixelColour(x, y,
                                  juce::Colour(shift(colour.getRed()), shift(colour.getGreen()),
                                               shift(colour.getBlue()), colour.getAlpha()));
        }
    }
}
} // namespace

juce::Image paintFullBackground()
{
    const auto layout = EditorLayout::compute(editorDesignWidth, editorDesignHeight);
    // The image starts out cleared to transparent, and the base fill below covers it.
    juce::Image image(juce::Image::ARGB, editorDesignWidth * fullScale, editorDesignHeight * fullScale, true);
    {
        juce::Graphics g(image);
        // Scaling by fullScale lets every painter keep working in design units.
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(fullScale)));
        g.setColour(tone::base);
        g.fillAll();

        // Each band paints over whatever an earlier one left where they overlap, so this order
        // matters.
        paintHeader(g, layout.bands[EditorLayout::header].toFloat());
        paintEqualiserScreen(g, layout.bands[EditorLayout::equaliser].toFloat());
        paintMidBar(g, layout);
        paintTabBand(g, layout.bands[EditorLayout::tabPanels].toFloat());
        paintPresetBar(g, layout);
    }
    addGrain(image, 1.0f);
    return image;
}

juce::Image paintActiveTabBackground()
{
    // Painted in the tab panel's own units and stretched back onto it when drawn.
    const auto panel = EditorLayout::compute(editorDesignWidth, editorDesignHeight).tabPanel;
    // Separate x and y factors map the panel's design size onto the image, stretching it if the
    // proportions differ.
    const float scaleX = static_cast<float>(tabActiveWidth) / static_cast<float>(panel.getWidth());
    const float scaleY = static_cast<float>(tabActiveHeight) / static_cast<float>(panel.getHeight());

    juce::Image image(juce::Image::ARGB, tabActiveWidth, tabActiveHeight, true);
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(scaleX, scaleY));
        // The box sits at the origin because this image holds only the panel.
        const auto box = juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(panel.getWidth()),
                                                static_cast<float>(panel.getHeight()));
        paintPanel(g, box, tone::activePanelTop, tone::activePanelBottom, 1.0f);

        // A faint red wash from the top: the panel belongs to the selected module.
        g.setGradientFill(juce::ColourGradient::vertical(tone::tapeRed.withAlpha(0.10f), 0.0f,
                                                         tone::tapeRed.withAlpha(0.0f), box.getHeight() * 0.6f));
        // The wash is inset 4.5 units, just inside the engraved frame at 4, and fades out 60% of
        // the way down.
        g.fillRoundedRectangle(box.reduced(4.5f), 4.0f);
    }
    addGrain(image, 1.0f);
    return image;
}
} // namespace quorin::art
