#pragma once

#include <juce_graphics/juce_graphics.h>

// The editor's background art, painted from the editor's own layout so that frames and cells sit
// exactly under the controls.
namespace quorin::art
{
// Four times the design size, for sharp drawing at every window scale.
inline constexpr int fullScale = 4;
inline constexpr int tabActiveWidth = 1976;
inline constexpr int tabActiveHeight = 616;

// The whole window: header with the product's name, equaliser screen, mid-bar cells, the tab
// panel as the main tab shows it, and the preset bar.
juce::Image paintFullBackground();

// The panel behind every tab but the main one; drawn stretched onto the tab panel's box.
juce::Image paintActiveTabBackground();
} // namespace quorin::art
