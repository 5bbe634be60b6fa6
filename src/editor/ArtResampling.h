#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's art at the size a screen shows it.
namespace quorin::art_resampling
{
// The image at another size, drawn with care: halving first while the image is at least twice the
// size asked for, then one smooth step to the size. Each halving step averages every pixel's share
// of the source instead of sampling a few pixels of it, so fine lines and text stay clean. On the art
// worker, asked to stop, it stops between rows and gives an invalid image.
juce::Image smooth(const juce::Image& source, int width, int height);

// The image at another size, quickly: each pixel is the source pixel under its centre. Coarse, but
// several times faster than smooth(); for the moments in which the size is still changing. Stops as
// smooth() does.
juce::Image nearest(const juce::Image& source, int width, int height);
} // namespace quorin::art_resampling
