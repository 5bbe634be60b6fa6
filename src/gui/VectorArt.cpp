/*
 * Turns embedded SVG text into drawings in stages. parse accepts only XML whose root tag is svg;
 * makeDrawable builds a Drawable from that element; makeRecoloured then swaps one colour. Each
 * stage returns null when the stage before it failed.
 */
#include "gui/VectorArt.h"

namespace quorin::vector_art
{
std::unique_ptr<juce::XmlElement> parse(const char* svgText)
{
    if (svgText == nullptr)
        return {};

    // The text is read as UTF-8 up to its terminating zero.
    auto xml = juce::XmlDocument::parse(juce::String::fromUTF8(svgText));

    if (xml == nullptr || !xml->hasTagName("svg"))
        return {};

    return xml;
}

std::unique_ptr<juce::Drawable> makeDrawable(const juce::XmlElement& svg)
{
    return juce::Drawable::createFromSVG(svg);
}

std::unique_ptr<juce::Drawable> makeDrawable(const char* svgText)
{
    if (auto xml = parse(svgText))
        return makeDrawable(*xml);

    return {};
}

std::unique_ptr<juce::Drawable> makeRecoloured(const char* svgText, juce::Colour from, juce::Colour to)
{
    auto drawable = makeDrawable(svgText);

    // A failed parse skips the recolouring and passes the null through.
    if (drawable != nullptr)
        drawable->replaceColour(from, to);

    return drawable;
}
} // namespace quorin::vector_art
