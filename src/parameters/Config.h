#pragma once

// The plug-in's seven parameter groups. The headers below come first on purpose: the shared ranges,
// display sets and tempo divisions the group constructors copy are header constants, and including
// them ahead of the groups guarantees they are built before any group, in every file.
#include "parameters/Descriptors.h"
#include "parameters/GroupPositions.h"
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
// storage by group type. A group whose parameters the audio side reads one by one also keeps the
// book of its positions (GroupPositions.h): the ids at each position, from which its sizes follow.

// Global controls of the main tab: gains, mix, colour, saturation, global pull, speed.
struct MainTab : afw::parameters::ProcessorDescriptor
{
    // "pull" is the equaliser's global pull (NodeGraphDescriptor::pull refers to it): the second
    // bank and the equaliser view read it through the equaliser's parameters.
    static constexpr afw::parameters::PositionBook<7, 0, 0> positions{
        {"input", "mix", "output", "color", "saturation", "pull", "speed"}, {}, {}};

    static constexpr int numSliders = static_cast<int>(positions.sliders.size());
    static constexpr int numBooleans = static_cast<int>(positions.switches.size());
    static constexpr int numComboBoxes = static_cast<int>(positions.choices.size());

    MainTab();
};

// The mid bar: eight module amounts with their enables, the Doubler, Detune, side-chain Detune and
// side-chain switches, and the oversampling choice.
struct MidBar : afw::parameters::ProcessorDescriptor
{
    static constexpr afw::parameters::PositionBook<8, 12, 1> positions{
        {"wow", "shake", "hiss", "squeal", "harm", "magnet", "resonator", "phase"},
        {"doubler", "detune", "sidechainDetune", "sidechain", "WowBypass", "ShakeBypass", "HissBypass", "SquealBypass",
         "HarmBypass", "MagnetBypass", "ResonatorBypass", "PhaseBypass"},
        {"oversampling"}};

    static constexpr int numSliders = static_cast<int>(positions.sliders.size());
    static constexpr int numBooleans = static_cast<int>(positions.switches.size());
    static constexpr int numComboBoxes = static_cast<int>(positions.choices.size());

    MidBar();
};

// The side-chain tab: modulation depths, filter, gain and envelope times.
struct Sidechain : afw::parameters::ProcessorDescriptor
{
    // The eight depths first, at the positions of their quorin::sidechain::Sliders targets.
    static constexpr afw::parameters::PositionBook<15, 2, 0> positions{
        {"phaseSC", "resSC", "satSC", "harmSC", "wowSC", "flutterSC", "hissSC", "squealSC", "hpfSC", "lpfSC", "gainSC",
         "attackSC", "releaseSC", "attackSCSync", "releaseSCSync"},
        {"sidechainAttackSyncSwitch", "sidechainReleaseSyncSwitch"},
        {}};

    static constexpr int numSliders = static_cast<int>(positions.sliders.size());
    static constexpr int numBooleans = static_cast<int>(positions.switches.size());
    static constexpr int numComboBoxes = static_cast<int>(positions.choices.size());

    Sidechain();
};

// Each modulation target is the position of its depth slider.
static_assert(Sidechain::positions.slider("phaseSC").index == sidechain::phaser &&
              Sidechain::positions.slider("resSC").index == sidechain::resonator &&
              Sidechain::positions.slider("satSC").index == sidechain::saturation &&
              Sidechain::positions.slider("harmSC").index == sidechain::harm &&
              Sidechain::positions.slider("wowSC").index == sidechain::wow &&
              Sidechain::positions.slider("flutterSC").index == sidechain::shake &&
              Sidechain::positions.slider("hissSC").index == sidechain::hiss &&
              Sidechain::positions.slider("squealSC").index == sidechain::squeal);

// The detune tab: stop, recover and rewind times, vibrato, freeze and tape stop.
struct Detune : afw::parameters::ProcessorDescriptor
{
    static constexpr afw::parameters::PositionBook<8, 5, 0> positions{
        {"downtime", "downimeSync", "uptime", "uptimeSync", "uptime2", "uptime2Sync", "vibratoRange", "vibratoSpeed"},
        {"detuneStopSync", "detuneRecoverSync", "detuneRewindSync", "freeze", "tapeStop"},
        {}};

    static constexpr int numSliders = static_cast<int>(positions.sliders.size());
    static constexpr int numBooleans = static_cast<int>(positions.switches.size());
    static constexpr int numComboBoxes = static_cast<int>(positions.choices.size());

    Detune();
};

// The side-chain detune tab: level detector and the three times.
struct SidechainDetune : afw::parameters::ProcessorDescriptor
{
    static constexpr afw::parameters::PositionBook<10, 3, 0> positions{
        {"scbias", "screlease2", "schpf", "sclpf", "scdowntime", "scuptime", "screwindtime", "scdownimeSync",
         "scuptimeSync", "scuptime2Sync"},
        {"sidechainStopSync", "sidechainRecoverSync", "sidechainRewindSync"},
        {}};

    static constexpr int numSliders = static_cast<int>(positions.sliders.size());
    static constexpr int numBooleans = static_cast<int>(positions.switches.size());
    static constexpr int numComboBoxes = static_cast<int>(positions.choices.size());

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
