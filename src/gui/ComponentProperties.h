#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "parameters/TabManager.h"

// Names of the component properties through which the editor and the controls tell the
// look-and-feel how to draw a component. A property that a component does not carry reads as the
// default its reader gives. Identifiers are pooled strings, so an identifier of the same text made
// anywhere else (the tab manager's own "selectedTab", say) finds the same property.
namespace quorin
{
// int 0..5: drawing style of a text button (0 mid-bar caption, 1 module switch, 2 top bar, 3 first
// mid-bar button, 4 on/off switch of a tab panel, 5 sync switch).
inline const juce::Identifier sButtonTypeIdentifier{"ButtonType"};
// int 0..6: index into the look-and-feel's seven fonts.
inline const juce::Identifier sFontIdentifier{"FontType"};
// bool: the pointer is over the component (kept by the hover tracker).
inline const juce::Identifier sHoveredIdentifier{"Hovered"};
// bool: the component belongs to the tab that is shown.
inline const juce::Identifier& sSelectedTab = afw::parameters::TabManager::sSelectedTab;
// bool: a mid-bar knob / a tab-panel knob.
inline const juce::Identifier sMidBarSliderIdentifier{"MidBarSlider"};
inline const juce::Identifier sTabSliderIdentifier{"TabSlider"};
// bool: a mid-bar knob may draw its value digits (false while its value editor is open).
inline const juce::Identifier sDrawDigitsIdentifier{"DrawDigits"};
// bool: the module this control belongs to is switched off.
inline const juce::Identifier sMutedIdentifier{"Muted"};
// bool: a module's side-chain button shows that the module's side-chain depth is not 0.
inline const juce::Identifier sHighlightedIdentifier{"Highlighted"};
// bool, true when absent: whether a side-chain button follows "Highlighted" at all.
inline const juce::Identifier sShouldBeHighlightedIdentifier{"shouldBeHighlighted"};
// bool: the control opens a tab panel of its own.
inline const juce::Identifier sSubPanelIdentifier{"SubPanel"};
// bool: a tab knob drawn in the alternative dial colour.
inline const juce::Identifier sAlternativeColorsIdentifier{"AlternativeColors"};
// int, 0 when absent: width at the left of a tab knob's caption row that a switch drawn over the
// knob's corner covers; a caption that would reach into it moves right.
inline const juce::Identifier sCaptionIndentIdentifier{"CaptionIndent"};
// number, -1 when absent: the equaliser node whose colour a resonator knob takes.
inline const juce::Identifier sNodeIdIdentifier{"NodeId"};
// bool + double: a knob looks disabled while its value equals the greyout value.
inline const juce::Identifier sSliderGreyoutIdentifier{"SliderGreyout"};
inline const juce::Identifier sSliderGreyoutValueIdentifier{"SliderGreyoutValue"};

// The bool property `property` of a component, or `defaultValue` when it does not carry it.
inline bool getFlag(const juce::Component& component, const juce::Identifier& property, bool defaultValue = false)
{
    return static_cast<bool>(component.getProperties().getWithDefault(property, defaultValue));
}
} // namespace quorin
