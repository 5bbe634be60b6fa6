#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

// The editor's palette. Every control, the equaliser view and the spectrum draw with these. The
// only other colours are those that belong to one control's own art (the colours drawn into the
// embedded SVG files and what a control turns them into), kept with that control.
namespace quorin::colours
{
// One row per equaliser node: idle fill, idle outline, active fill, active outline. The node handle
// of node n and the resonator knobs of comb n take row n.
inline const std::array<std::array<juce::Colour, 4>, 6> mNodeColours{{
    {juce::Colour(0xFFD15A47), juce::Colour(0xFFE5A196), juce::Colour(0xFFE6C6C6), juce::Colour(0xFFCC7F72)},
    {juce::Colour(0xFF836503), juce::Colour(0xFFDEB62F), juce::Colour(0xFFE0C25E), juce::Colour(0xFFFFE693)},
    {juce::Colour(0xFFE02A2A), juce::Colour(0xFFFF9B9B), juce::Colour(0xFFFF9B9B), juce::Colour(0xFFE02A2A)},
    {juce::Colour(0xFF42724B), juce::Colour(0xFF459655), juce::Colour(0xFFD1FFDA), juce::Colour(0xFF459655)},
    {juce::Colour(0xFF0A7BA5), juce::Colour(0xFF32ADD9), juce::Colour(0xFFC4EFFF), juce::Colour(0xFF32ADD9)},
    {juce::Colour(0xFF511972), juce::Colour(0xFFE5B9FF), juce::Colour(0xFFBA46FF), juce::Colour(0xFFE5B9FF)},
}};

inline const juce::Colour dot_icon_fill{0xFFF0ADCD};
inline const juce::Colour dot_icon_active{0xFFFF3366};
inline const juce::Colour topbar_text{0xFFFFF7FA};

inline const juce::Colour GRAPH_DOT_IDLE{0xFF836503};
inline const juce::Colour GRAPH_DOT_IDLE_BORDER{0xFFDEB62F};
inline const juce::Colour GRAPH_DOT_ACTIVE{0xFFE0C25E};
inline const juce::Colour GRAPH_DOT_ACTIVE_BORDER{0xFFFFE693};
inline const juce::Colour GRAPH_DOT_SOLO{0xFF7E2929};
inline const juce::Colour GRAPH_DOT_SOLO_BORDER{0xFFF5D3D3};
inline const juce::Colour GRAPH_SOLO_FILL_AREA{0x1CFF33B1};
inline const juce::Colour GRAPH_LINE{0xFFFFC7C8};
inline const juce::Colour GRAPG_FFT_BORDER{0xF27F87B4};
inline const juce::Colour GRAPG_FFT_FILL{0x8C853798};

inline const juce::Colour slider_bg_top{0xFF191919};
inline const juce::Colour slider_bg_slider{0xFF191919};
inline const juce::Colour slider_text{0xFFF0F0F0};
inline const juce::Colour slider_fill{0xFFA93030};
inline const juce::Colour slider_icon{0xFFFFA5A5};
inline const juce::Colour slider_close_icon{0xFFDEE182};
inline const juce::Colour slider_active_bg_top{0xFFAA3D3D};
inline const juce::Colour slider_active_bg_slider{0xFF292929};
inline const juce::Colour slider_active_border{0xFF070101};
inline const juce::Colour slider_disabled_bg_slider{0xFF141414};
inline const juce::Colour slider_disabled_text{0xFFC5C5C5};
inline const juce::Colour slider_disabled_fill{0xFF474747};
inline const juce::Colour slider_disabled_icon{0xFF5D5D5D};
inline const juce::Colour slider_hovered_bg_top{0xFF513B3B};
inline const juce::Colour slider_hovered_bg_top_no_subpanel{0xFF363636};
inline const juce::Colour slider_hovered_bg_slider{0xFF191919};
inline const juce::Colour slider_hovered_fill{0xFFE13939};

inline const juce::Colour hover_fill{0xFFFFFFFF};

inline const juce::Colour dial_label_background{0xFF7A7777};
inline const juce::Colour dial_fill{0xFFE0C25E};
inline const juce::Colour dial_label_text{0xFFFFF7FA};
inline const juce::Colour dial_value_text{0xFFF3FFFF};
inline const juce::Colour dial_special_fill{0xFFFFE2ED};

inline const juce::Colour soloIconOff{0xFFC9B4BC};

inline const juce::Colour preset_icons{0xFFC1BFB4};
inline const juce::Colour preset_icons_hovered{0xFFFFE693};
inline const juce::Colour preset_text{0xFFDDD8CF};

// Around the content, where a host gives the window another shape than the content's: the deep
// base along the art's lower edge, so that the margins read as more of the faceplate.
inline const juce::Colour window_margin{0xFF141110};
} // namespace quorin::colours
