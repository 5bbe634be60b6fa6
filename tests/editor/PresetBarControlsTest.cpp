/*
 * Checks the preset bar's button and label by drawing them into offscreen snapshots and measuring
 * the opaque pixels, not by comparing whole images. The draw helper renders a 15 x 15 button at
 * eight times scale. It reduces the result to a bounding box in button units, a pixel count and
 * the vertical spread of two columns near the box's edges, which is enough to tell a chevron's
 * direction and an icon's extent. Other tests call the button's mouse handlers directly, and
 * recolour its icon drawables so that the normal and hovered art can be told apart by colour.
 */
#include "editor/PresetBarControls.h"
#include "support/MouseEvents.h"

#include <gtest/gtest.h>

namespace
{
// One button unit becomes eight image pixels, so a 15 x 15 button gives a 120 x 120 image and one
// image pixel is 0.125 units.
constexpr float zoom = 8.0f;

// The art of a 15 x 15 button (the editor's size), drawn eight times larger on a transparent
// background, as the box its pixels cover in button coordinates and the spread of that drawing
// down its leftmost and rightmost columns.
struct Drawing
{
    juce::Rectangle<float> box;
    int leftColumnSpread = 0;
    int rightColumnSpread = 0;
    // Count of pixels with alpha above 128; zero means nothing was drawn, and the other fields
    // then stay at their defaults.
    int pixels = 0;
};

Drawing draw(QuorinPresetButton& button)
{
    button.setSize(15, 15);
    const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, zoom);

    Drawing result;
    // The bounds start inverted so that the first opaque pixel sets all four; the alpha test
    // ignores the faint anti-aliased fringe.
    int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 128)
            {
                ++result.pixels;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (result.pixels == 0)
        return result;

    // Rows between the first and last opaque pixel of column x; a column with none gives -1 - -1 =
    // 0.
    auto spreadOfColumn = [&image](int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt(x, y).getAlpha() > 128)
                last = (first < 0 ? (first = y) : y);
        return last - first;
    };
    // Dividing by the zoom turns image pixels into button units, e.g. opaque columns 24 to 95 give
    // x = 3 and width 72 / 8 = 9.
    result.box = juce::Rectangle<float>(static_cast<float>(left), static_cast<float>(top),
                                        static_cast<float>(right - left + 1), static_cast<float>(bottom - top + 1)) /
                 zoom;
    // Sampling two pixels in from each edge lands on solid strokes, not a lone anti-aliased end
    // pixel; on a chevron the tip column spreads little and the column at its open ends spreads
    // widely.
    result.leftColumnSpread = spreadOfColumn(left + 2);
    result.rightColumnSpread = spreadOfColumn(right - 2);
    return result;
}

bool contains(juce::Rectangle<float> outer, juce::Rectangle<float> inner)
{
    // The outer box is widened by 0.2 units on every side, more than one 0.125-unit snapshot
    // pixel, so edge anti-aliasing does not fail the check.
    return outer.expanded(0.2f).contains(inner);
}

TEST(QuorinPresetButton, EachKindDrawsItsArtInItsBox)
{
    QuorinPresetButton previous, next, load, save;
    next.mKind = QuorinPresetButton::next;
    load.mKind = QuorinPresetButton::load;
    save.mKind = QuorinPresetButton::save;

    // The same chevron, turned a quarter either way: its tip on the left for previous and on the
    // right for next, inside the 9 x 9 box about the centre.
    const auto back = draw(previous);
    const auto forward = draw(next);
    ASSERT_GT(back.pixels, 0);
    // A tip on the left gives a short left column; requiring the other column to be more than
    // three times taller makes the direction unambiguous.
    EXPECT_LT(back.leftColumnSpread * 3, back.rightColumnSpread) << "points left";
    EXPECT_LT(forward.rightColumnSpread * 3, forward.leftColumnSpread) << "points right";
    EXPECT_TRUE(contains({3.0f, 3.0f, 9.0f, 9.0f}, back.box)) << back.box.toString();
    EXPECT_TRUE(contains({3.0f, 3.0f, 9.0f, 9.0f}, forward.box)) << forward.box.toString();
    // Both are the same shape turned, so their pixel counts must agree within a twentieth, rounded
    // down by integer division.
    EXPECT_NEAR(back.pixels, forward.pixels, back.pixels / 20);

    // The folder (load) and the arrow into a tray (save), each in its 12 x 12 box.
    const auto folder = draw(load);
    const auto arrow = draw(save);
    ASSERT_GT(folder.pixels, 0);
    ASSERT_GT(arrow.pixels, 0);
    EXPECT_TRUE(contains({1.0f, 1.5f, 12.0f, 12.0f}, folder.box)) << folder.box.toString();
    EXPECT_TRUE(contains({1.5f, 2.0f, 12.0f, 12.0f}, arrow.box)) << arrow.box.toString();
    EXPECT_GT(folder.box.getWidth(), 9.0f);
    EXPECT_GT(arrow.box.getHeight(), 8.0f);

    QuorinPresetButton unknown;
    // A kind outside the four known ones must draw nothing.
    unknown.mKind = 7;
    EXPECT_EQ(draw(unknown).pixels, 0);
}

TEST(QuorinPresetButton, EveryPressRunsTheActionWhateverTheMouseButton)
{
    QuorinPresetButton button;
    button.setSize(15, 15);
    button.mouseDown(test::clickOn(button)); // no action yet: nothing happens

    int runs = 0;
    button.onClick = [&runs] { ++runs; };
    // Left and right presses both run the action while mouseUp does not, so three events give two
    // runs.
    button.mouseDown(test::clickOn(button));
    button.mouseDown(test::clickOn(button, juce::ModifierKeys::rightButtonModifier));
    button.mouseUp(test::clickOn(button));
    EXPECT_EQ(runs, 2);
}

TEST(QuorinPresetButton, HoverSwitchesToTheHoveredArt)
{
    QuorinPresetButton button;
    // Black strokes become red in the normal art and lime in the hovered art, so the snapshot's
    // colours show which set was drawn.
    for (auto& icon : button.mIcons)
        icon->replaceColour(juce::Colours::black, juce::Colours::red);
    for (auto& icon : button.mHoveredIcons)
        icon->replaceColour(juce::Colours::black, juce::Colours::lime);

    auto dominantGreen = [&button]
    {
        button.setSize(15, 15);
        const auto image = button.createComponentSnapshot(button.getLocalBounds(), true, zoom);
        int red = 0, green = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                red += pixel.getRed() > 200 ? 1 : 0;
                green += pixel.getGreen() > 200 ? 1 : 0;
            }
        // Returns 1 for only lime, 0 for only red, -1 for both or neither; lime has no red channel
        // and red no green, so each bright pixel counts for one set only.
        return green > 0 && red == 0 ? 1 : (red > 0 && green == 0 ? 0 : -1);
    };

    EXPECT_EQ(dominantGreen(), 0);
    button.mouseEnter(test::clickOn(button));
    EXPECT_EQ(dominantGreen(), 1);
    button.mouseExit(test::clickOn(button));
    EXPECT_EQ(dominantGreen(), 0);
}

TEST(QuorinPresetLabel, DrawsItsTextCentredBelowATwoPixelMargin)
{
    QuorinPresetLabel label;
    EXPECT_EQ(label.mText, "Default");
    label.mFont = juce::Font(17.0f);
    label.setSize(200, 31);

    // The rows that carry text, and the colour of the most solid pixel of it.
    struct Ink
    {
        // The rows stay -1 when no pixel passes half alpha; solidest starts fully transparent, so
        // any drawn pixel replaces it.
        int firstRow = -1, lastRow = -1;
        juce::Colour solidest;
    };
    auto ink = [&label]
    {
        const auto image = label.createComponentSnapshot(label.getLocalBounds(), true, 1.0f);
        Ink result;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto pixel = image.getPixelAt(x, y);
                if (pixel.getAlpha() > 128)
                {
                    result.lastRow = y;
                    result.firstRow = result.firstRow < 0 ? y : result.firstRow;
                }
                if (pixel.getAlpha() > result.solidest.getAlpha())
                    result.solidest = pixel;
            }
        return result;
    };

    const auto text = ink();
    ASSERT_GE(text.firstRow, 0);
    EXPECT_GE(text.firstRow, 2);
    // Thirty-one rows less the 2-row top margin leave 29 rows starting at row 2, centred at 2 +
    // 14.5 = 16.5; the ink's middle must lie within 3 rows of it.
    EXPECT_NEAR((text.firstRow + text.lastRow + 1) / 2.0, 2 + 29 / 2.0, 3.0);
    // Alpha is forced to full so that only the hue of the densest pixel is compared.
    EXPECT_EQ(text.solidest.withAlpha(1.0f), juce::Colour(0xFFDDD8CF));

    // At one pixel high the margin leaves no room, so no row carries ink.
    label.setSize(200, 1);
    EXPECT_LT(ink().firstRow, 0);
}
} // namespace
