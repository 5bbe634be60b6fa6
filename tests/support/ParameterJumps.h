#pragma once

// A preset load or an automation jump moves every parameter in one block. While
// the plug-in changes over, the output must stay near the louder of the two
// settings: white noise at -12 dBFS through settings A, then B; the peak after
// the jump is compared with the peaks of A and B at rest, each from an instance
// of its own. Shared by the engine's rows and those through the built plug-in.

#include "support/MusicalSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace test::jumps
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double noisePeak = 0.25118864315095796; // -12 dBFS

constexpr double settleSeconds = 0.5;
// Long enough for every change to have run its course, the waits for the
// delays between the equaliser banks included. The steady peaks are taken over
// as long a time: the modulated modules' peaks wander from one window to the next.
constexpr double windowSeconds = 0.6;

// How far the peak after a jump may rise over the louder setting at rest.
constexpr double allowedOverLouderDb = 3.0;

// Host-normalised values by parameter id, as a preset or a host hands them over.
using Settings = std::vector<std::pair<std::string, float>>;

struct JumpCase
{
    const char* name;
    Settings from, to;
    // Jumps there and back again all through the window (measureStepAutomation).
    bool stepAutomation = false;
};

inline void PrintTo(const JumpCase& jumpCase, std::ostream* out)
{
    *out << jumpCase.name;
}

// A row's name as a test name: letters and digits kept, the rest underscores.
inline std::string testNameOf(const char* name)
{
    std::string testName(name);
    std::replace_if(
        testName.begin(), testName.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return testName;
}

// The smallest jumps found to burst, every other parameter at its default.
// A node changing type while its gain falls from +24 dB.
inline const JumpCase peakToHighShelf{
    "peak to high shelf", {{"filterGain1", 1.0f}}, {{"filterType1", 0.75f}, {"filterGain1", 0.0f}}};
// A node's gain swapped at full pull: both banks glide, and their product must stay flat.
inline const JumpCase gainSwapAtFullPull{
    "gain swap at full pull", {{"filterGain4", 0.75f}, {"pull", 1.0f}}, {{"filterGain4", 0.25f}, {"pull", 1.0f}}};
// A band stop of a low-pass and a high-pass turned into a band pass: both
// let little through, and neither node may pass its dry input meanwhile.
inline const JumpCase bandStopToBandPass{"band stop to band pass",
                                         {{"filterType2", 0.0f}, {"filterType3", 1.0f}},
                                         {{"filterType2", 1.0f}, {"filterType3", 0.0f}}};
// A low-pass handed from one node to another, switched off in the one and on
// in the other, with a high-pass behind them: neither switch may let the dry
// input through while the other still does.
inline const JumpCase lowPassHandedToAnotherNode{"low-pass handed to another node",
                                                 {{"filterType2", 0.0f},
                                                  {"^filterBypass2", 0.0f},
                                                  {"filterType3", 0.0f},
                                                  {"^filterBypass3", 1.0f},
                                                  {"filterType4", 1.0f}},
                                                 {{"filterType2", 0.0f},
                                                  {"^filterBypass2", 1.0f},
                                                  {"filterType3", 0.0f},
                                                  {"^filterBypass3", 0.0f},
                                                  {"filterType4", 1.0f}}};
// A low-pass node closing from 20 kHz to 20 Hz in one glide.
inline const JumpCase lowPassClosing{
    "low-pass closing", {{"filterType0", 0.0f}, {"filterFreq0", 1.0f}}, {{"filterType0", 0.0f}, {"filterFreq0", 0.0f}}};
// A bypass at full pull with the Doubler's delays between the banks.
inline const JumpCase bypassBehindTheDoubler{
    "bypass behind the doubler",
    {{"filterGain4", 1.0f}, {"pull", 1.0f}, {"doubler", 1.0f}},
    {{"filterGain4", 1.0f}, {"pull", 1.0f}, {"doubler", 1.0f}, {"^filterBypass4", 1.0f}}};
// A boost lowered at full pull while the tape is stopping: the tape plays
// audio recorded before the change, boosted, for a while yet.
inline const JumpCase boostLoweredOnAStoppingTape{
    "boost lowered on a stopping tape",
    {{"detune", 1.0f}, {"filterGain0", 0.9f}, {"filterFreq0", 0.65f}, {"pull", 1.0f}},
    {{"detune", 1.0f}, {"filterGain0", 0.4f}, {"filterFreq0", 0.65f}, {"pull", 1.0f}}};
// The input falls and the output rises with the Doubler's delays between
// them: the output must wait for the loud audio still on its way.
inline const JumpCase inputDownOutputUpBehindTheDoubler{"input down, output up behind the doubler",
                                                        {{"input", 0.75f}, {"output", 0.4f}, {"doubler", 1.0f}},
                                                        {{"input", 0.25f}, {"output", 0.8f}, {"doubler", 1.0f}}};
// The drive falls: the saturation's held gain must fall with its pre-gain
// while the output compensation rises.
inline const JumpCase saturationLowered{"saturation lowered", {{"saturation", 0.868f}}, {{"saturation", 0.12f}}};
// ... and the input rises meanwhile.
inline const JumpCase saturationLoweredUnderARisingInput{"saturation lowered under a rising input",
                                                         {{"saturation", 0.868f}, {"input", 0.3f}},
                                                         {{"saturation", 0.12f}, {"input", 0.7f}}};
// A loud high shelf bypassed in the block in which a low-pass turns into
// another high shelf: the chain crossfade must carry both changes together.
inline const JumpCase shelfBypassedAsALowPassTurnsShelf{"shelf bypassed as a low-pass turns shelf",
                                                        {{"mix", 0.195785f},
                                                         {"filterType0", 0.75f},
                                                         {"filterGain0", 0.865595f},
                                                         {"pull0", 0.277434f},
                                                         {"filterType2", 0.75f},
                                                         {"filterType4", 0.0f},
                                                         {"filterFreq4", 0.070577f},
                                                         {"filterGain4", 0.826807f}},
                                                        {{"mix", 0.195785f},
                                                         {"filterType0", 0.75f},
                                                         {"filterGain0", 0.865595f},
                                                         {"pull0", 0.277434f},
                                                         {"^filterBypass0", 1.0f},
                                                         {"filterType2", 0.75f},
                                                         {"filterType4", 0.75f},
                                                         {"filterFreq4", 0.070577f},
                                                         {"filterGain4", 0.826807f}}};

// A high shelf on node 2 at full mix with the saturation out of the way, its
// gain and position as given, the pull and more settings added.
inline Settings highShelfOnNode2(float gain, float frequency, float pull, Settings more)
{
    Settings settings{{"mix", 1.0f},         {"saturation", 0.0f}, {"filterType2", 0.75f}, {"filterFreq2", frequency},
                      {"filterGain2", gain}, {"pull", pull}};
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

// Normalised values of the rows below: node gain -24..24 dB, node frequency
// 20 Hz x 1000^value, output -48..12 dB.
namespace jump_values
{
constexpr float boost12Db = 0.75f, flat = 0.5f, cut12Db = 0.25f;
constexpr float shelfAt1Khz = 0.4f, shelfAt160Hz = 0.30103f, shelfAt7Khz = 0.84804f;
constexpr float outputMinus12Db = 0.7f, output0Db = 0.9f;
inline const Settings doubler{{"doubler", 1.0f}};
inline const Settings wowAndShakeAtFull{{"wow", 1.0f}, {"WowBypass", 1.0f}, {"shake", 1.0f}, {"ShakeBypass", 1.0f}};
} // namespace jump_values

// A loud high shelf taken off while the output rises to make up for it, at
// full mix with Wow and Shake at full, or the Doubler, between the banks: the
// output must not rise before the boosted audio has left their delays.
inline JumpCase boostOffWhileTheOutputRises(const char* name, const Settings& between)
{
    using namespace jump_values;
    auto from = highShelfOnNode2(boost12Db, shelfAt1Khz, 0.0f, between);
    auto to = highShelfOnNode2(flat, shelfAt1Khz, 0.0f, between);
    from.emplace_back("output", outputMinus12Db);
    to.emplace_back("output", output0Db);
    return {name, from, to};
}
inline const JumpCase boostOffWhileTheOutputRisesBehindWowAndShake = boostOffWhileTheOutputRises(
    "boost off while the output rises behind wow and shake", jump_values::wowAndShakeAtFull);
inline const JumpCase boostOffWhileTheOutputRisesBehindTheDoubler =
    boostOffWhileTheOutputRises("boost off while the output rises behind the doubler", jump_values::doubler);

// A -12 dB high shelf at full pull moved from 7 kHz down to 160 Hz while the
// Doubler, or Wow and Shake at full, spread the audio between the banks: bank
// B's matching boost must not move before the audio cut at 7 kHz has passed.
inline JumpCase pulledCutMovedDown(const char* name, const Settings& between)
{
    using namespace jump_values;
    return {name, highShelfOnNode2(cut12Db, shelfAt7Khz, 1.0f, between),
            highShelfOnNode2(cut12Db, shelfAt160Hz, 1.0f, between)};
}
inline const JumpCase pulledCutMovedDownBehindTheDoubler =
    pulledCutMovedDown("pulled cut moved down behind the doubler", jump_values::doubler);
inline const JumpCase pulledCutMovedDownBehindWowAndShake =
    pulledCutMovedDown("pulled cut moved down behind wow and shake", jump_values::wowAndShakeAtFull);

// A node's gain and its pull jumping together behind the Doubler, with a
// little Shake, while the saturation runs oversampled ("oversampling" 1/3, 2/3
// or 1: x2, x4 or x8; at x1 it holds): the pulled bank must follow both
// changes as the audio that went through them arrives.
inline JumpCase gainAndPullBehindTheDoubler(const char* name, float oversampling)
{
    const Settings common{{"pull", 0.70702f},     {"shake", 0.204247f},
                          {"doubler", 1.0f},      {"oversampling", oversampling},
                          {"filterType5", 0.75f}, {"filterFreq5", 0.45786f}};
    auto from = common, to = common;
    from.insert(from.end(), {{"filterGain5", 0.721177f}, {"pull5", 0.995393f}});
    to.insert(to.end(), {{"filterGain5", 0.586663f}, {"pull5", 0.044503f}});
    return {name, from, to};
}
inline const JumpCase gainAndPullBehindTheDoublerAtX2 =
    gainAndPullBehindTheDoubler("gain and pull behind the doubler at x2", 1.0f / 3.0f);
inline const JumpCase gainAndPullBehindTheDoublerAtX4 =
    gainAndPullBehindTheDoubler("gain and pull behind the doubler at x4", 2.0f / 3.0f);
inline const JumpCase gainAndPullBehindTheDoublerAtX8 =
    gainAndPullBehindTheDoubler("gain and pull behind the doubler at x8", 1.0f);

// The same fault in pairs of the musical settings (support/MusicalSettings.h)
// drawn from `seed`, both with the Doubler on and the saturation oversampled
// x2, x4 or x8 as the seed then draws.
inline JumpCase musicalPairBehindTheOversampledDoubler(const char* name, unsigned seed)
{
    std::mt19937 random(seed);
    auto from = musical::musicalSettings(random);
    auto to = musical::musicalSettings(random);
    const auto oversampling = static_cast<float>(std::uniform_int_distribution<int>(1, 3)(random)) / 3.0f;
    for (auto* settings : {&from, &to})
        settings->insert(settings->end(), {{"doubler", 1.0f}, {"oversampling", oversampling}});
    return {name, from, to};
}

// Color's shelves redesigned in one block: the knob moved by half its range,
// either way, at full mix, and the global mix raised under the knob at full,
// which deepens the shelf with it. How loud a shelf switched at once rings
// depends on the signal at that moment, so each jumps there and back many times.
inline const JumpCase colorHalfToFull{
    "color half to full", {{"color", 0.75f}, {"mix", 1.0f}}, {{"color", 1.0f}, {"mix", 1.0f}}, true};
inline const JumpCase colorFullToHalf{
    "color full to half", {{"color", 1.0f}, {"mix", 1.0f}}, {{"color", 0.75f}, {"mix", 1.0f}}, true};
inline const JumpCase mixRaisedUnderFullColor{
    "mix raised under full color", {{"color", 1.0f}, {"mix", 0.2f}}, {{"color", 1.0f}, {"mix", 1.0f}}, true};

// The noise fed, each channel a seeded sequence of its own: the same in every run.
class Noise
{
public:
    double next(int channel) { return distribution(channel == 0 ? left : right); }

private:
    std::mt19937 left{1}, right{2};
    std::uniform_real_distribution<double> distribution{-noisePeak, noisePeak};
};

inline double decibels(double gain)
{
    return 20.0 * std::log10(std::max(gain, 1.0e-12));
}

struct JumpPeaks
{
    double fromDb, toDb, jumpDb;

    double overLouderDb() const { return jumpDb - std::max(fromDb, toDb); }

    friend std::ostream& operator<<(std::ostream& out, const JumpPeaks& peaks)
    {
        return out << "A " << peaks.fromDb << " dBFS, B " << peaks.toDb << " dBFS, after the jump " << peaks.jumpDb
                   << " dBFS";
    }
};

// The peak of a settled instance at rest over the window.
template<typename Run, typename RunSettings>
double steadyPeakDb(const RunSettings& settings)
{
    Run run(settings);
    run.run(settleSeconds);
    return decibels(run.run(windowSeconds));
}

// The steady peaks of A and of B, and the peak after the jump A -> B. A `Run`
// is a fresh instance fed the noise: constructed with the settings it starts
// from, `run(seconds)` plays that long and returns the output's peak, and
// `apply(settings)` hands it settings that take effect in what it plays next.
template<typename Run, typename RunSettings>
JumpPeaks measureJump(const RunSettings& from, const RunSettings& to)
{
    Run jump(from);
    jump.run(settleSeconds);
    jump.apply(to);
    return {steadyPeakDb<Run>(from), steadyPeakDb<Run>(to), decibels(jump.run(windowSeconds))};
}

// Step automation between A and B: after A has settled, a jump to B, back to A
// and so on every `stepSeconds` through the window. Each jump meets the signal
// at another moment. The peaks at rest are those of measureJump.
constexpr double stepSeconds = 0.05;

template<typename Run, typename RunSettings>
JumpPeaks measureStepAutomation(const RunSettings& a, const RunSettings& b)
{
    Run stepping(a);
    stepping.run(settleSeconds);
    double peak = 0.0;
    const auto steps = static_cast<int>(std::lround(windowSeconds / stepSeconds));
    for (int step = 0; step < steps; ++step)
    {
        stepping.apply(step % 2 == 0 ? b : a);
        peak = std::max(peak, stepping.run(stepSeconds));
    }
    return {steadyPeakDb<Run>(a), steadyPeakDb<Run>(b), decibels(peak)};
}

// The peaks of a case as it asks to be measured.
template<typename Run, typename RunSettings>
JumpPeaks measureCase(const JumpCase& jumpCase, const RunSettings& from, const RunSettings& to)
{
    return jumpCase.stepAutomation ? measureStepAutomation<Run>(from, to) : measureJump<Run>(from, to);
}
} // namespace test::jumps
