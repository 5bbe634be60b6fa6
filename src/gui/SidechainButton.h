#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorin
{
// Maker of the small chain-link buttons that show whether the side-chain modulates a module: the
// link in gold while on, in grey while off.
class SidechainButton
{
public:
    // Height over width of the link art; -1 until the first button is made.
    static inline float heightToWidthRatio = -1.0f;

    // A new button; clicking does not toggle it (its state follows the side-chain setting).
    static std::unique_ptr<juce::DrawableButton> createDrawableButton(const juce::String& name);
};
} // namespace quorin
