#include "editor/ScaledArt.h"

namespace quorin
{
namespace
{
// Halving first, then the last step: every step at most halves the image, so each pixel of the
// result averages its share of the source instead of sampling a few pixels of it.
juce::Image shrink(const juce::Image& source, int width, int height)
{
    auto image = source;
    while (image.getWidth() / 2 >= width && image.getHeight() / 2 >= height)
        image = image.rescaled(image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);

    if (image.getWidth() != width || image.getHeight() != height)
        image = image.rescaled(width, height, juce::Graphics::highResamplingQuality);
    return image;
}
} // namespace

ScaledArt::ScaledArt(juce::Image source)
    : mSource(std::move(source))
{
}

void ScaledArt::drawCentred(juce::Graphics& g, juce::Rectangle<float> area)
{
    if (!mSource.isValid() || area.isEmpty())
        return;

    const auto placed =
        juce::RectanglePlacement(juce::RectanglePlacement::centred).appliedTo(mSource.getBounds().toFloat(), area);
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt(placed.getWidth() * scale);
    const auto height = juce::roundToInt(placed.getHeight() * scale);
    if (width <= 0 || height <= 0)
        return;

    if (mOnScreen.getWidth() != width || mOnScreen.getHeight() != height)
        mOnScreen = shrink(mSource, width, height);

    // One pixel of the copy to one pixel of the screen.
    g.drawImageTransformed(mOnScreen, juce::AffineTransform::scale(placed.getWidth() / static_cast<float>(width),
                                                                   placed.getHeight() / static_cast<float>(height))
                                          .translated(placed.getX(), placed.getY()));
}
} // namespace quorin
