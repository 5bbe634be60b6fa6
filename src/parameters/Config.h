#pragma once

// The plug-in's seven parameter groups. The headers below come first on purpose: the shared ranges,
// display sets and tempo divisions the group constructors copy are header constants, and including
// them ahead of the groups guarantees they are built before any group, in every file.
#include "parameters/Descriptors.h"
#include "parameters/SyncDivisions.h"
#include "parameters/ValueConversions.h"

namespace quorin
{
namespace sidechain
{
// The side-chain modulation targets; each value is also the position of the target's depth slider
// in the Sidechain group.
enum Sliders : int
{
    phaser = 0,
    resonator = 1,
    saturation = 2,
    harm = 3,
    wow = 4,
    shake = 5,
    hiss = 6,
    squeal = 7
};
} // namespace sidechain

namespace ConfigurationDescriptor
{
// Each group states its list sizes as compile-time constants, for code that sizes per-parameter
// storage by group type.

// Global controls of the main tab: gains, mix, colour, saturation, global pull, speed.
struct MainTab : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 7;
    static constexpr int numBooleans = 0;
    static constexpr int numComboBoxes = 0;

    MainTab();
};

// The mid bar: eight module amounts with their enables, the Doubler, Detune, side-chain Detune and
// side-chain switches, and the oversampling choice.
struct MidBar : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 8;
    static constexpr int numBooleans = 12;
    static constexpr int numComboBoxes = 1;

    MidBar();
};

// The side-chain tab: modulation depths, filter, gain and envelope times.
struct Sidechain : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 15;
    static constexpr int numBooleans = 2;
    static constexpr int numComboBoxes = 0;

    Sidechain();
};

// The detune tab: stop, recover and rewind times, vibrato, freeze and tape stop.
struct Detune : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 8;
    static constexpr int numBooleans = 5;
    static constexpr int numComboBoxes = 0;

    Detune();
};

// The side-chain detune tab: level detector and the three times.
struct SidechainDetune : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 10;
    static constexpr int numBooleans = 3;
    static constexpr int numComboBoxes = 0;

    SidechainDetune();
};

// The phaser tab.
struct Phaser : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 6;
    static constexpr int numBooleans = 0;
    static constexpr int numComboBoxes = 0;

    Phaser();
};

// The resonator tab: resonance and gain of each of the six combs.
struct Resonator : afw::parameters::ProcessorDescriptor
{
    static constexpr int numSliders = 12;
    static constexpr int numBooleans = 0;
    static constexpr int numComboBoxes = 0;

    Resonator();
};

// The one object of each group, built on first need during static initialisation and constant from
// then on. Header constants with inline linkage: any file's static objects defined after this header
// find them complete.
inline const MainTab mainTab;
inline const MidBar midBar;
inline const Sidechain sidechain;
inline const Detune detune;
inline const SidechainDetune sidechain_detune;
inline const Phaser phaser;
inline const Resonator resonator;

// Adds the host parameters of all seven groups to a layout, in host order.
void addAllGroupsToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout);
} // namespace ConfigurationDescriptor
} // namespace quorin
