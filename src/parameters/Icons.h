#pragma once

// SVG art of the icons that parameter records name. These are stand-ins of the right kind (valid,
// empty SVG documents, one object per icon) until the editor's embedded art replaces them.
namespace quorin::icons
{
inline constexpr char doubler_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="doubler"/>)";
inline constexpr char detune_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="detune"/>)";
inline constexpr char sidechain_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="sidechain"/>)";
inline constexpr char wow_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="wow"/>)";
inline constexpr char shake_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="shake"/>)";
inline constexpr char hiss_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="hiss"/>)";
inline constexpr char squeal_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="squeal"/>)";
inline constexpr char harm_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="harm"/>)";
inline constexpr char magnet_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="magnet"/>)";
inline constexpr char resonator_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="resonator"/>)";
inline constexpr char phaser_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="phaser"/>)";
inline constexpr char oversampling_svg[] = R"(<svg xmlns="http://www.w3.org/2000/svg" id="oversampling"/>)";
} // namespace quorin::icons
