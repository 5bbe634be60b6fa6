/*
 * Fills the descriptor lists of each parameter group that the plugin registers with the host. Each
 * group constructor first sizes its slider, boolean and combo-box lists from the group's counts,
 * then assigns descriptors by position. Small helpers build the descriptors: they set id, short
 * label, full name, range, default and display functions, and then add greyout, mid-bar or switch
 * flags. Where a group does it, checkPositions compares the filled lists with the group's position
 * book. addAllGroupsToParameterLayout then adds all seven groups to one APVTS layout.
 */
#include "parameters/Config.h"

#include "parameters/Icons.h"

// The group constructors can run during any file's static initialisation (the groups are header
// constants), so everything they use is either a header constant or built right here on the stack:
// nothing in this file is a static object of its own.

namespace quorin
{
namespace
{
using afw::parameters::BooleanDescriptor;
using afw::parameters::ComboBoxDescriptor;
using afw::parameters::SliderDescriptor;
using afw::parameters::SliderValueDisplayParameters;
using Range = juce::NormalisableRange<float>;

// The value at which a greyed-out slider is shown dimmed. It is used for the dB sliders, whose
// neutral setting is 0 dB, and for percentage sliders at 0.
constexpr float greyoutAtZero = 0.0f;

// Display sets used by more than one group.
SliderValueDisplayParameters millisecondsDisplay()
{
    // Text in milliseconds and parsing back from it. The third field stays empty, unlike the "hz"
    // given to the phaser rate below.
    return {afw::parameters::millisecondsToString, afw::parameters::millisecondsString2value, {}};
}

SliderValueDisplayParameters divisionDisplay()
{
    // Turns a slider value into a tempo division name and parses it back, for the Sync variants of
    // the time sliders.
    return {afw::parameters::sync_divisions::syncFromValue, afw::parameters::sync_divisions::valueFromSync, {}};
}

SliderValueDisplayParameters withOffAt(SliderValueDisplayParameters display, float offValue)
{
    // Rebuilds the display through create so that `offValue` shows as off. The two functions are
    // moved out of the by-value copy, and the third field is passed as {}.
    return SliderValueDisplayParameters::create(std::move(display.valueToText), std::move(display.textToValue),
                                                offValue, {});
}

// Times in milliseconds of the two detune groups.
Range detuneTimeRange()
{
    // From 1 to 6000 ms in 1 ms steps. A skew of 0.4, below 1, gives the short times more of the
    // slider's travel.
    return {1.0f, 6000.0f, 1.0f, 0.4f};
}

Range gainRange(float lowest, float highest)
{
    // Steps of 0.01 dB with a linear skew; only the two ends differ between the gain sliders.
    return {lowest, highest, 0.01f, 1.0f};
}

// Sets only the fields every slider shares; every other field keeps SliderDescriptor's default
// until a wrapper such as withGreyout or createMidBarDescriptor changes it.
SliderDescriptor<float> createSliderDescriptor(juce::String id, juce::String label, juce::String name, Range range,
                                               float defaultValue, SliderValueDisplayParameters display)
{
    SliderDescriptor<float> slider;
    slider.id = std::move(id);
    slider.label = std::move(label);
    slider.name = std::move(name);
    slider.range = std::move(range);
    slider.defaultValue = defaultValue;
    slider.displayParameters = std::move(display);
    return slider;
}

// Takes the descriptor by value and returns the changed copy, so calls can wrap
// createSliderDescriptor directly.
SliderDescriptor<float> withGreyout(SliderDescriptor<float> slider, float greyoutValue)
{
    slider.greyout = true;
    slider.greyoutValue = greyoutValue;
    return slider;
}

// A bipolar slider uses the bipolar normalised range and a unipolar one uses the plain normalised
// range; both show percentages. `greyout` dims the slider at 0.
SliderDescriptor<float> createPercentageDescriptor(juce::String id, juce::String label, juce::String name,
                                                   float defaultValue, bool bipolar, bool greyout)
{
    auto slider =
        createSliderDescriptor(std::move(id), std::move(label), std::move(name),
                               bipolar ? afw::parameters::sBipolarNormalisedRange : afw::parameters::sNormalisedRange,
                               defaultValue, afw::parameters::sPercentageDisplayParams);
    return greyout ? withGreyout(std::move(slider), greyoutAtZero) : slider;
}

// A mid-bar knob is always unipolar, defaults to 0 and has no greyout. `subPanel` is set only for
// the resonator and phaser knobs.
SliderDescriptor<float> createMidBarDescriptor(juce::String id, juce::String label, juce::String name, bool subPanel)
{
    auto slider = createPercentageDescriptor(std::move(id), std::move(label), std::move(name), 0.0f, false, false);
    slider.midBarSlider = true;
    slider.subPanel = subPanel;
    return slider;
}

// A plain switch with every presentation field at its default.
BooleanDescriptor createSwitchDescriptor(juce::String id, juce::String label, juce::String name)
{
    BooleanDescriptor button;
    button.id = std::move(id);
    button.label = std::move(label);
    button.name = std::move(name);
    return button;
}

// A module's on switch, tied to the mid-bar knob at `position`; on means the module runs.
BooleanDescriptor createMidBarBypassButton(juce::String module, const char* icon, int position,
                                           bool withSidechainButton)
{
    // The module name builds all three strings. For example "Wow" gives the id "WowBypass", the
    // label "Wow Bypass" and the name "Wow - Bypass". It defaults to on, so every module starts
    // running.
    auto button = createSwitchDescriptor(module + "Bypass", module + " Bypass", module + " - Bypass");
    button.defaultValue = true;
    button.icon = icon;
    button.bypass = true;
    button.sidechainButton = withSidechainButton;
    button.position = position;
    return button;
}

// A module switch of the mid bar with a module button of its own.
BooleanDescriptor createModuleSwitch(juce::String id, juce::String label, juce::String name, const char* icon,
                                     bool defaultValue, bool momentary, bool withSidechainButton)
{
    // Unlike createMidBarBypassButton, this also marks the switch as opening a sub panel and lets
    // the caller choose the default and whether it is momentary.
    auto button = createSwitchDescriptor(std::move(id), std::move(label), std::move(name));
    button.defaultValue = defaultValue;
    button.momentary = momentary;
    button.icon = icon;
    button.bypass = true;
    button.subPanel = true;
    button.sidechainButton = withSidechainButton;
    return button;
}

// Debug builds check, once at start-up, that a group holds at each position the id its position
// book gives; the tests check every book in every build.
template<typename Group>
void checkPositions([[maybe_unused]] const Group& group)
{
    // misplacedIds returns the ids that sit at a position other than the book's. jassert tests it
    // only in debug builds, so release builds skip the check.
    jassert(afw::parameters::misplacedIds(Group::positions, group).isEmpty());
}

template<typename Group>
void sizeLists(Group& group)
{
    // Each list must reach its group's count before the constructors assign by index. Entries left
    // unassigned keep their default-constructed descriptors.
    group.sliders.resize(static_cast<size_t>(Group::numSliders));
    group.booleans.resize(static_cast<size_t>(Group::numBooleans));
    group.comboBoxes.resize(static_cast<size_t>(Group::numComboBoxes));
}
} // namespace

namespace ConfigurationDescriptor
{
// Slider indices follow MainTab's position book, which checkPositions verifies at the end.
MainTab::MainTab()
{
    sizeLists(*this);

    using afw::parameters::sDbDisplayParams;
    // Input spans -48 to +48 dB and defaults to 0 dB, the value where it greys out.
    sliders[0] = withGreyout(
        createSliderDescriptor("input", "input", "Input Gain", gainRange(-48.0f, 48.0f), 0.0f, sDbDisplayParams),
        greyoutAtZero);
    sliders[1] = createPercentageDescriptor("mix", "mix", "Mix", 0.5f, false, true);
    // Output spans -48 to +12 dB and defaults to -6 dB, so it starts outside its greyout.
    sliders[2] = withGreyout(
        createSliderDescriptor("output", "output", "Output", gainRange(-48.0f, 12.0f), -6.0f, sDbDisplayParams),
        greyoutAtZero);
    sliders[3] = createPercentageDescriptor("color", "color", "Color", 0.0f, true, true);
    // Saturation has its own 0 .. 1 range with 0.001 steps instead of the shared normalised range,
    // and is shown as a percentage.
    sliders[4] =
        withGreyout(createSliderDescriptor("saturation", "saturation", "Saturation", Range(0.0f, 1.0f, 0.001f, 1.0f),
                                           0.5f, afw::parameters::sPercentageDisplayParams),
                    greyoutAtZero);
    sliders[5] = createPercentageDescriptor("pull", "pull", "Global Pull", 0.5f, false, true);
    sliders[6] = createPercentageDescriptor("speed", "speed", "Speed", 0.0f, true, true);

    checkPositions(*this);
}

MidBar::MidBar()
{
    sizeLists(*this);

    // Knob index n here matches the `position` n given to the bypass buttons below. Only Resonator
    // and Phaser open a sub panel.
    sliders[0] = createMidBarDescriptor("wow", "WOW", "Wow", false);
    sliders[1] = createMidBarDescriptor("shake", "SHAKE", "Shake", false);
    sliders[2] = createMidBarDescriptor("hiss", "HISS", "Hiss", false);
    sliders[3] = createMidBarDescriptor("squeal", "SQUEAL", "Squeal", false);
    sliders[4] = createMidBarDescriptor("harm", "HARM", "Harm", false);
    sliders[5] = createMidBarDescriptor("magnet", "MAGNET", "Magnet", false);
    sliders[6] = createMidBarDescriptor("resonator", "RESONATOR", "Resonator", true);
    sliders[7] = createMidBarDescriptor("phase", "PHASER", "Phaser", true);

    // The Doubler is a plain toggle with an icon, not a module switch.
    booleans[0] = createSwitchDescriptor("doubler", "DOUBLER", "Doubler");
    // Its label, name and id come from createSwitchDescriptor; only the icon is added.
    booleans[0].icon = icons::doubler_svg;
    // Detune runs only while held; its side-chain button drives "sidechainDetune".
    booleans[1] = createModuleSwitch("detune", "DETUNE", "Detune", icons::detune_svg, false, true, true);
    // This switch has an empty label and defaults to on.
    booleans[2] =
        createModuleSwitch("sidechainDetune", {}, "Side-chain Detune", icons::sidechain_svg, true, false, false);
    booleans[3] = createModuleSwitch("sidechain", "SIDECHAIN", "Side-chain", icons::sidechain_svg, true, false, false);

    // Positions 0 to 7 tie each bypass button to the mid-bar knob at the same slider index. Magnet
    // alone gets no side-chain button.
    booleans[4] = createMidBarBypassButton("Wow", icons::wow_svg, 0, true);
    booleans[5] = createMidBarBypassButton("Shake", icons::shake_svg, 1, true);
    booleans[6] = createMidBarBypassButton("Hiss", icons::hiss_svg, 2, true);
    booleans[7] = createMidBarBypassButton("Squeal", icons::squeal_svg, 3, true);
    booleans[8] = createMidBarBypassButton("Harm", icons::harm_svg, 4, true);
    booleans[9] = createMidBarBypassButton("Magnet", icons::magnet_svg, 5, false);
    booleans[10] = createMidBarBypassButton("Resonator", icons::resonator_svg, 6, true);
    booleans[11] = createMidBarBypassButton("Phase", icons::phaser_svg, 7, true);

    // Four choices, with index 0 ("x1") as the default. The header and icon are set as well as the
    // id and name.
    auto& oversampling = comboBoxes[0];
    oversampling.id = "oversampling";
    oversampling.name = "oversampling";
    oversampling.choices = {"x1", "x2", "x4", "x8"};
    oversampling.defaultIndex = 0;
    oversampling.header = "oversampling";
    oversampling.showIcon = true;
    oversampling.icon = icons::oversampling_svg;

    checkPositions(*this);
}

Sidechain::Sidechain()
{
    sizeLists(*this);

    // The depth sliders sit at the positions of their modulation targets.
    namespace target = quorin::sidechain;
    // The positions come from the target constants in quorin::sidechain, not from the order of
    // these lines, so a target's constant decides where its depth slider sits.
    sliders[target::phaser] = createPercentageDescriptor("phaseSC", "phaser", "Sidechain - Phaser", 0.0f, true, true);
    sliders[target::resonator] =
        createPercentageDescriptor("resSC", "resonator", "Sidechain - Resonator", 0.0f, true, true);
    sliders[target::saturation] =
        createPercentageDescriptor("satSC", "saturation", "Sidechain - Saturation", 0.0f, true, true);
    sliders[target::harm] = createPercentageDescriptor("harmSC", "harm", "Sidechain - Harm", 0.0f, true, true);
    sliders[target::wow] = createPercentageDescriptor("wowSC", "wow", "Sidechain - Wow", 0.0f, true, true);
    sliders[target::shake] = createPercentageDescriptor("flutterSC", "shake", "Sidechain - Shake", 0.0f, true, true);
    sliders[target::hiss] = createPercentageDescriptor("hissSC", "hiss", "Sidechain - Hiss", 0.0f, true, true);
    sliders[target::squeal] = createPercentageDescriptor("squealSC", "squeal", "Sidechain - Squeal", 0.0f, true, true);

    // One range serves both side-chain filters; the HPF starts at its lowest end and the LPF at
    // its highest.
    const auto frequencyRange = afw::parameters::makeFrequencyRange(20.0f, 22000.0f);
    // Attack and release share 0 to 3000 ms with a strong low-end skew of 0.3.
    const Range envelopeTimeRange{0.0f, 3000.0f, 0.01f, 0.3f};
    const auto& divisions = afw::parameters::sync_divisions::sync_range;
    constexpr float divisionDefault = 8.0f; // "1/16 d"
    // The "off" text belongs to -1, outside the division range: these sliders never show it, and
    // take no typed "off" either, which would only have been clamped to the shortest division.
    constexpr float divisionOffValue = -1.0f;
    auto divisionWithoutOff = withOffAt(divisionDisplay(), divisionOffValue);
    // After withOffAt, this puts the plain division parser back as the text-to-value function.
    divisionWithoutOff.textToValue = afw::parameters::sync_divisions::valueFromSync;

    sliders[8] = createSliderDescriptor("hpfSC", "hp", "Sidechain - HPF", frequencyRange, 20.0f,
                                        afw::parameters::sHzDisplayParams);
    sliders[9] = createSliderDescriptor("lpfSC", "lp", "Sidechain - LPF", frequencyRange, 22000.0f,
                                        afw::parameters::sHzDisplayParams);
    // Side-chain gain spans ±24 dB, defaults to 0 dB and greys out there.
    sliders[10] = withGreyout(createSliderDescriptor("gainSC", "gain", "Sidechain - Gain", gainRange(-24.0f, 24.0f),
                                                     0.0f, afw::parameters::sDbDisplayParams),
                              greyoutAtZero);
    // Attack defaults to 10 ms and release to 300 ms, on the same envelope range.
    sliders[11] = createSliderDescriptor("attackSC", "attack", "Sidechain - Attack", envelopeTimeRange, 10.0f,
                                         millisecondsDisplay());
    sliders[12] = createSliderDescriptor("releaseSC", "release", "Sidechain - Release", envelopeTimeRange, 300.0f,
                                         millisecondsDisplay());
    // The Sync sliders share their labels with the millisecond sliders above. They sit next to the
    // two sync switches declared at booleans 0 and 1.
    sliders[13] = createSliderDescriptor("attackSCSync", "attack", "Sidechain - Attack Sync", divisions,
                                         divisionDefault, divisionWithoutOff);
    sliders[14] = createSliderDescriptor("releaseSCSync", "release", "Sidechain - Release Sync", divisions,
                                         divisionDefault, divisionWithoutOff);

    booleans[0] = createSwitchDescriptor("sidechainAttackSyncSwitch", "sync", "Sidechain - Attack Sync Switch");
    booleans[1] = createSwitchDescriptor("sidechainReleaseSyncSwitch", "sync", "Sidechain - Release Sync Switch");

    checkPositions(*this);
}

Detune::Detune()
{
    sizeLists(*this);

    const auto& divisions = afw::parameters::sync_divisions::sync_range;
    constexpr float timeDefault = 2000.0f;
    constexpr float divisionDefault = 8.0f; // "1/16 d"
    // 1 ms is the lowest end of detuneTimeRange, so the shortest rewind time shows as off. For the
    // division slider, 0 is the value that shows as off.
    constexpr float rewindOffTime = 1.0f;
    constexpr float rewindOffDivision = 0.0f;

    // Each time in milliseconds is followed by its tempo division.
    sliders[0] = createSliderDescriptor("downtime", "stop", "Detune - Slow-down time", detuneTimeRange(), timeDefault,
                                        millisecondsDisplay());
    sliders[1] = createSliderDescriptor("downimeSync", "stop", "Detune - Stop time Sync", divisions, divisionDefault,
                                        divisionDisplay());
    sliders[2] = createSliderDescriptor("uptime", "recover", "Detune - Speed-up time", detuneTimeRange(), timeDefault,
                                        millisecondsDisplay());
    sliders[3] = createSliderDescriptor("uptimeSync", "recover", "Detune - Recover time Sync", divisions,
                                        divisionDefault, divisionDisplay());
    // Only the rewind pair has an off value; stop and recover always show a time or a division.
    sliders[4] = createSliderDescriptor("uptime2", "rewind", "Detune - Rewind time", detuneTimeRange(), timeDefault,
                                        withOffAt(millisecondsDisplay(), rewindOffTime));
    sliders[5] = createSliderDescriptor("uptime2Sync", "rewind", "Detune - Rewind time Sync", divisions,
                                        divisionDefault, withOffAt(divisionDisplay(), rewindOffDivision));
    // 0.3 on the normalised range, shown as 30 %. Vibrato speed below uses the same default.
    sliders[6] = createPercentageDescriptor("vibratoRange", "vibrato", "Detune - Vibrato range", 0.3f, false, true);
    sliders[7] = createPercentageDescriptor("vibratoSpeed", "speed", "Detune - Vibrato speed", 0.3f, false, true);

    booleans[0] = createSwitchDescriptor("detuneStopSync", "sync", "Detune - Stop Sync Switch");
    booleans[1] = createSwitchDescriptor("detuneRecoverSync", "sync", "Detune - Recover Sync Switch");
    booleans[2] = createSwitchDescriptor("detuneRewindSync", "sync", "Detune - Rewind Sync Switch");
    booleans[3] = createSwitchDescriptor("freeze", "freeze", "Detune - Freeze");
    booleans[4] = createSwitchDescriptor("tapeStop", "tape stop", "Detune - Tape Stop");

    checkPositions(*this);
}

SidechainDetune::SidechainDetune()
{
    sizeLists(*this);

    const auto frequencyRange = afw::parameters::makeFrequencyRange(20.0f, 22000.0f);
    const auto& divisions = afw::parameters::sync_divisions::sync_range;
    constexpr float divisionDefault = 8.0f; // "1/16 d"
    constexpr float rewindOffTime = 1.0f;
    constexpr float rewindOffDivision = 0.0f;

    // Bias spans ±48 dB and is dimmed at its 0 dB default.
    sliders[0] = withGreyout(createSliderDescriptor("scbias", "bias", "SC Detune - Bias", gainRange(-48.0f, 48.0f),
                                                    0.0f, afw::parameters::sDbDisplayParams),
                             greyoutAtZero);
    // The release has its own range, 20 to 5000 ms, with 0.01 steps and skew 0.7, and defaults to
    // 50 ms.
    sliders[1] = createSliderDescriptor("screlease2", "release", "SC Detune - Release",
                                        Range(20.0f, 5000.0f, 0.01f, 0.7f), 50.0f, millisecondsDisplay());
    sliders[2] = createSliderDescriptor("schpf", "hp", "SC Detune - HPF", frequencyRange, 20.0f,
                                        afw::parameters::sHzDisplayParams);
    sliders[3] = createSliderDescriptor("sclpf", "lp", "SC Detune - LPF", frequencyRange, 22000.0f,
                                        afw::parameters::sHzDisplayParams);

    // The three times in milliseconds, then their three tempo divisions in the same order.
    sliders[4] = createSliderDescriptor("scdowntime", "stop", "SC Detune - Slow-down time", detuneTimeRange(), 6000.0f,
                                        millisecondsDisplay());
    sliders[5] = createSliderDescriptor("scuptime", "recover", "SC Detune - Speed-up time", detuneTimeRange(), 6000.0f,
                                        millisecondsDisplay());
    // The rewind default is 4500 ms against 6000 ms for stop and recover, and its lowest value of
    // 1 ms shows as off.
    sliders[6] = createSliderDescriptor("screwindtime", "rewind", "SC Detune - Rewind time", detuneTimeRange(), 4500.0f,
                                        withOffAt(millisecondsDisplay(), rewindOffTime));
    sliders[7] = createSliderDescriptor("scdownimeSync", "stop", "SC Detune - Stop time Sync", divisions,
                                        divisionDefault, divisionDisplay());
    sliders[8] = createSliderDescriptor("scuptimeSync", "recover", "SC Detune - Recover time Sync", divisions,
                                        divisionDefault, divisionDisplay());
    sliders[9] = createSliderDescriptor("scuptime2Sync", "rewind", "SC Detune - Rewind time Sync", divisions,
                                        divisionDefault, withOffAt(divisionDisplay(), rewindOffDivision));

    booleans[0] = createSwitchDescriptor("sidechainStopSync", "sync", "SC Detune - Stop Sync Switch");
    booleans[1] = createSwitchDescriptor("sidechainRecoverSync", "sync", "SC Detune - Recover Sync Switch");
    booleans[2] = createSwitchDescriptor("sidechainRewindSync", "sync", "SC Detune - Rewind Sync Switch");

    checkPositions(*this);
}

Phaser::Phaser()
{
    sizeLists(*this);

    // Frequency, peak attraction, depth and width are unipolar, while feedback is bipolar.
    sliders[0] = createPercentageDescriptor("phaserFreq", "freq", "Phaser - Center Frequency", 0.0f, false, true);
    sliders[1] = createPercentageDescriptor("phaserFeedback", "feedback", "Phaser - Feedback", 0.0f, true, true);
    sliders[2] = createPercentageDescriptor("phaserRes", "attraction", "Phaser - Peak Attraction", 0.0f, false, true);
    // The rate keeps one decimal, unlike the whole hertz of the frequency sliders.
    sliders[3] =
        createSliderDescriptor("phaserRate", "lfo rate", "Phaser - LFO Rate", Range(0.2f, 5.0f, 0.01f, 1.0f), 1.0f,
                               {afw::parameters::value2string<1, 0>, afw::parameters::hertzString2value, "hz"});
    // Depth defaults to 0.1, shown as 10 %.
    sliders[4] = createPercentageDescriptor("phaserDepth", "lfo depth", "Phaser - LFO Depth", 0.1f, false, true);
    sliders[5] = createPercentageDescriptor("phaserWidth", "width", "Phaser - Width", 0.0f, false, true);
}

Resonator::Resonator()
{
    sizeLists(*this);

    // Each band takes two neighbouring slots: resonance at 2 × band and gain at 2 × band + 1.
    // Example: loop index 2 writes "resoRes3" to slot 4 and "resoGain3" to slot 5.
    constexpr int numBands = numSliders / 2;
    constexpr float gainFloor = -48.0f; // shown as "off" and drawn dimmed

    // Bands count from 1 in ids and names; band n follows equaliser node n - 1.
    for (int band = 0; band < numBands; ++band)
    {
        const juce::String number(band + 1);
        const auto position = static_cast<size_t>(2 * band);

        // Resonance defaults to 50 % with no greyout.
        sliders[position] = createPercentageDescriptor("resoRes" + number, "res", "Resonator - Resonance " + number,
                                                       0.5f, false, false);
        // Gain runs from the floor up to 0 dB in 0.1 dB steps and defaults to 0 dB. The greyout
        // sits at the floor instead of at greyoutAtZero.
        sliders[position + 1] = withGreyout(
            createSliderDescriptor("resoGain" + number, "gain", "Resonator - Gain " + number,
                                   Range(gainFloor, 0.0f, 0.1f, 1.0f), 0.0f, afw::parameters::sDbDisplayParams48Off),
            gainFloor);
    }
}

void addAllGroupsToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    // Every group gets the same flag.
    constexpr bool singleInstance = true;

    // The groups go into the layout in this order, so the layout's parameter order follows these
    // lines.
    mainTab.addToParameterLayout(layout, singleInstance);
    midBar.addToParameterLayout(layout, singleInstance);
    sidechain.addToParameterLayout(layout, singleInstance);
    detune.addToParameterLayout(layout, singleInstance);
    sidechain_detune.addToParameterLayout(layout, singleInstance);
    phaser.addToParameterLayout(layout, singleInstance);
    resonator.addToParameterLayout(layout, singleInstance);
}
} // namespace ConfigurationDescriptor
} // namespace quorin
