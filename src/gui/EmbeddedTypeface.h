#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quorin
{
// A typeface made from a TrueType file embedded in the plug-in, which must stay where it is for as
// long as the typeface lives. It gives the glyphs, metrics and kerning that
// juce::Typeface::createSystemTypefaceFor gives for the same data, without what that call does on
// Linux first: read every font file of the system to list the system's fonts, which the first
// window of a process would wait for, though the editor draws with its own faces only.
juce::Typeface::Ptr makeEmbeddedTypeface(const void* data, size_t numBytes);
} // namespace quorin
