#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorin
{
// A large piece of art drawn fitted and centred into an area, kept as a copy at the resolution the
// screen shows it, so that each paint is a plain copy of pixels rather than a resampling of the
// whole source: the window art lies under the live spectrum, which repaints fifty times a second.
// The copy is made again only when the size on screen changes.
class ScaledArt
{
public:
    ScaledArt() = default;
    explicit ScaledArt(juce::Image source);

    // Draws the art, its aspect ratio kept, centred in `area` (in the context's own units).
    void drawCentred(juce::Graphics& g, juce::Rectangle<float> area);

    bool isValid() const noexcept { return mSource.isValid(); }

private:
    juce::Image mSource;
    juce::Image mOnScreen;
};
} // namespace quorin
