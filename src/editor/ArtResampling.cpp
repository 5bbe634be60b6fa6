#include "editor/ArtResampling.h"

#include "editor/ArtWork.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorin::art_resampling
{
namespace
{
// How many rows a resampling makes between two looks at whether it should stop.
constexpr int rowsBetweenChecks = 16;

// One line of the result from one line of the source, `columns` giving each pixel's source offset.
template<size_t pixelSize>
void copyPixels(juce::uint8* line, const juce::uint8* sourceLine, const std::vector<size_t>& columns)
{
    for (const auto column : columns)
    {
        std::memcpy(line, sourceLine + column, pixelSize);
        line += pixelSize;
    }
}

void copyPixels(size_t pixelSize, juce::uint8* line, const juce::uint8* sourceLine, const std::vector<size_t>& columns)
{
    switch (pixelSize)
    {
        case 1:
            copyPixels<1>(line, sourceLine, columns);
            break;
        case 3:
            copyPixels<3>(line, sourceLine, columns);
            break;
        case 4:
            copyPixels<4>(line, sourceLine, columns);
            break;
        default:
            jassertfalse;
            break;
    }
}

// What juce::Image::rescaled gives with high quality, drawn a band of rows at a time so that the work
// can stop between bands; an invalid image when it does.
juce::Image rescaledByRows(const juce::Image& source, int width, int height)
{
    if (!source.isValid() || (source.getWidth() == width && source.getHeight() == height))
        return source;

    juce::Image result(source.getFormat(), width, height, source.hasAlphaChannel(),
                       *source.getPixelData()->createType());
    juce::Graphics g(result);
    g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
    const auto transform =
        juce::AffineTransform::scale(static_cast<float>(width) / static_cast<float>(source.getWidth()),
                                     static_cast<float>(height) / static_cast<float>(source.getHeight()));
    for (int top = 0; top < height; top += rowsBetweenChecks)
    {
        if (art_work::stopRequested())
            return {};
        const juce::Graphics::ScopedSaveState band(g);
        g.reduceClipRegion(0, top, width, std::min(rowsBetweenChecks, height - top));
        g.drawImageTransformed(source, transform, false);
    }
    return result;
}
} // namespace

juce::Image smooth(const juce::Image& source, int width, int height)
{
    auto image = source;
    while (image.isValid() && image.getWidth() / 2 >= width && image.getHeight() / 2 >= height)
        image = rescaledByRows(image, image.getWidth() / 2, image.getHeight() / 2);

    if (image.getWidth() != width || image.getHeight() != height)
        image = rescaledByRows(image, width, height);
    return image;
}

juce::Image nearest(const juce::Image& source, int width, int height)
{
    if (!source.isValid() || width <= 0 || height <= 0)
        return {};

    juce::Image result(source.getFormat(), width, height, false, juce::SoftwareImageType());
    const juce::Image::BitmapData from(source, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData to(result, juce::Image::BitmapData::writeOnly);
    const auto pixelSize = static_cast<size_t>(from.pixelStride);

    // The source pixel under the centre of a result pixel, along one side.
    const auto under = [](int position, int resultSide, int sourceSide)
    {
        const auto scaled = (2 * static_cast<juce::int64>(position) + 1) * sourceSide / (2 * resultSide);
        return std::min(static_cast<int>(scaled), sourceSide - 1);
    };

    std::vector<size_t> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[static_cast<size_t>(x)] = static_cast<size_t>(under(x, width, source.getWidth())) * pixelSize;

    const juce::uint8* previousSourceLine = nullptr;
    const juce::uint8* previousLine = nullptr;
    for (int y = 0; y < height; ++y)
    {
        if (y % rowsBetweenChecks == 0 && art_work::stopRequested())
            return {};
        const auto* sourceLine = from.getLinePointer(under(y, height, source.getHeight()));
        auto* line = to.getLinePointer(y);

        // Enlarged, consecutive lines often come from the same source line.
        if (sourceLine == previousSourceLine)
            std::memcpy(line, previousLine, static_cast<size_t>(width) * pixelSize);
        else
            copyPixels(pixelSize, line, sourceLine, columns);

        previousSourceLine = sourceLine;
        previousLine = line;
    }
    return result;
}
} // namespace quorin::art_resampling
