#include "editor/ScaledArt.h"
#include "support/ComponentImages.h"

#include <gtest/gtest.h>

namespace
{
// A horizontal grey ramp, black at the left edge to white at the right, over a blue top half and
// a red bottom half.
juce::Image makeRamp(int width, int height)
{
    juce::Image image(juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const auto level = static_cast<juce::uint8>(255 * x / (width - 1));
            image.setPixelAt(x, y, y < height / 2 ? juce::Colour(level, level, 255) : juce::Colour(255, level, level));
        }
    return image;
}

juce::Image drawAt(quorin::ScaledArt& art, juce::Rectangle<int> area, float scale)
{
    juce::Image canvas(juce::Image::ARGB, juce::roundToInt(static_cast<float>(area.getRight()) * scale),
                       juce::roundToInt(static_cast<float>(area.getBottom()) * scale), true);
    juce::Graphics g(canvas);
    g.addTransform(juce::AffineTransform::scale(scale));
    art.drawCentred(g, area.toFloat());
    return canvas;
}

TEST(ScaledArtTest, FitsAndCentresTheArtAtEveryScale)
{
    quorin::ScaledArt art(makeRamp(800, 400));

    for (const float scale : {1.0f, 1.5f, 2.0f, 3.0f})
    {
        SCOPED_TRACE(scale);
        // A square area: the 2:1 art fills its width and the middle half of its height.
        const auto canvas = drawAt(art, {0, 0, 100, 100}, scale);
        const auto s = [scale](float v) { return juce::roundToInt(v * scale); };

        EXPECT_EQ(test::countDrawnPixels(canvas, {0, 0, canvas.getWidth(), s(24.0f)}), 0);
        EXPECT_EQ(test::countDrawnPixels(canvas, {0, s(76.0f), canvas.getWidth(), s(24.0f)}), 0);

        // The ramp runs across the width; the halves keep their colours.
        const auto upper = canvas.getPixelAt(s(50.0f), s(35.0f));
        const auto lower = canvas.getPixelAt(s(50.0f), s(65.0f));
        EXPECT_TRUE(test::isColour(upper, juce::Colour(128, 128, 255), 6));
        EXPECT_TRUE(test::isColour(lower, juce::Colour(255, 128, 128), 6));
        EXPECT_LT(canvas.getPixelAt(s(2.0f), s(35.0f)).getRed(), 20);
        EXPECT_GT(canvas.getPixelAt(s(98.0f), s(35.0f)).getRed(), 235);
    }
}

TEST(ScaledArtTest, NoArtOrNoRoomDrawsNothing)
{
    quorin::ScaledArt none;
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(test::countDrawnPixels(drawAt(none, {0, 0, 50, 50}, 2.0f), {0, 0, 100, 100}), 0);

    quorin::ScaledArt art(makeRamp(80, 40));
    EXPECT_EQ(test::countDrawnPixels(drawAt(art, {0, 0, 0, 50}, 1.0f), {0, 0, 1, 50}), 0);
}
} // namespace
