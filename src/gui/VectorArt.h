#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Embedded SVG art (icons compiled into the plug-in) turned into drawings.
namespace quorin::vector_art
{
// Parses the zero-terminated SVG text of an embedded icon; null when the text is not an SVG
// document.
std::unique_ptr<juce::XmlElement> parse(const char* svgText);

// A drawing of parsed art; null when the element is not an <svg> element.
std::unique_ptr<juce::Drawable> makeDrawable(const juce::XmlElement& svg);

// parse() and makeDrawable() in one; null when the text is not an SVG document.
std::unique_ptr<juce::Drawable> makeDrawable(const char* svgText);

// A drawing of the art with every use of `from` replaced by `to`; null when the text is not an
// SVG document.
std::unique_ptr<juce::Drawable> makeRecoloured(const char* svgText, juce::Colour from, juce::Colour to);
} // namespace quorin::vector_art
