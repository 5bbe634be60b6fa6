#include "editor/ArtResampling.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorin::art_resampling
{
namespace
{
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
} // namespace

juce::Image smooth(const juce::Image& source, int width, int height)
{
    auto image = source;
    while (image.getWidth() / 2 >= width && image.getHeight() / 2 >= height)
        image = image.rescaled(image.getWidth() / 2, image.getHeight() / 2, juce::Graphics::highResamplingQuality);

    if (image.getWidth() != width || image.getHeight() != height)
        image = image.rescaled(width, height, juce::Graphics::highResamplingQuality);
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
