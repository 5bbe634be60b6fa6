#pragma once

#include <BinaryData.h>

// SVG art of the icons that parameter records name: the embedded files of resources/icons, one
// source for each icon. Each is zero-terminated SVG text drawn in FF231F20, which the module
// button manager recolours.
namespace quorin::icons
{
inline const char* const& doubler_svg = BinaryData::doubler_svg;
inline const char* const& detune_svg = BinaryData::detune_svg;
inline const char* const& sidechain_svg = BinaryData::sidechain_svg;
inline const char* const& wow_svg = BinaryData::wow_svg;
inline const char* const& shake_svg = BinaryData::shake_svg;
inline const char* const& hiss_svg = BinaryData::hiss_svg;
inline const char* const& squeal_svg = BinaryData::squeal_svg;
inline const char* const& harm_svg = BinaryData::harm_svg;
inline const char* const& magnet_svg = BinaryData::magnet_svg;
inline const char* const& resonator_svg = BinaryData::resonator_svg;
inline const char* const& phaser_svg = BinaryData::phaser_svg;
inline const char* const& oversampling_svg = BinaryData::oversampling_svg;
} // namespace quorin::icons
