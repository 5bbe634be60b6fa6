#pragma once

// Headless drawing of components for the editor's tests: paint into an image, probe its pixels,
// save it next to the build for a reviewer to look at. No display is needed.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace test
{
// Paints the component and its children into a transparent ARGB image of its size, as its window
// would at scale 1.
inline juce::Image paintToImage(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(component.getWidth(), 1), std::max(component.getHeight(), 1), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    return image;
}

// The colour (unpremultiplied) of the most opaque pixel inside `area`: on a transparent image the
// colour that a stroke or glyph was drawn in, whatever its antialiasing.
inline juce::Colour mostOpaqueColourIn(const juce::Image& image, juce::Rectangle<int> area)
{
    juce::Colour best = juce::Colours::transparentBlack;
    area = area.getIntersection(image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto c = image.getPixelAt(x, y); c.getAlpha() > best.getAlpha())
                best = c;

    return best;
}

// The largest brightness of any pixel in `area`.
inline float brightestIn(const juce::Image& image, juce::Rectangle<int> area)
{
    float best = 0.0f;
    area = area.getIntersection(image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::max(best, image.getPixelAt(x, y).getPerceivedBrightness());

    return best;
}

// The smallest brightness of any pixel in `area`.
inline float darkestIn(const juce::Image& image, juce::Rectangle<int> area)
{
    float best = 1.0f;
    area = area.getIntersection(image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            best = std::min(best, image.getPixelAt(x, y).getPerceivedBrightness());

    return best;
}

// Number of pixels in `area` that are not fully transparent.
inline int countDrawnPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection(image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;

    return count;
}

// Whether two colours differ by at most `tolerance` in each channel.
inline bool coloursMatch(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// gtest form of coloursMatch that names both colours when they differ.
inline ::testing::AssertionResult isColour(juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    if (coloursMatch(actual, expected, tolerance))
        return ::testing::AssertionSuccess();

    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString(true) << ", expected "
                                         << expected.toDisplayString(true);
}

// The build folder of the running test binary (the parent of tests/).
inline juce::File buildFolder()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory().getParentDirectory();
}

// Saves the image as build/snapshots/<name>.png for a reviewer to look at; returns the file, or no
// file when it could not be written.
inline juce::File saveSnapshot(const juce::Image& image, const juce::String& name)
{
    const auto folder = buildFolder().getChildFile("snapshots");
    auto file = folder.getChildFile(name + ".png");
    if (!folder.createDirectory() || (file.exists() && !file.deleteFile()))
        return {};

    juce::FileOutputStream out(file);
    if (!out.openedOk() || !juce::PNGImageFormat().writeImageToStream(image, out))
        return {};
    return file;
}
} // namespace test
