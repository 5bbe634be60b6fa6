#pragma once

// One stray sample (NaN, an infinity, an absurd value) as a broken host or a
// careless upstream plug-in hands it on, fed to a processor beside a twin that
// gets the same signal without it; afterwards the two outputs are compared.
// Depends on JUCE only, like ProcessorDriver.h, so that the in-process tests
// and the host tests share it.

#include "support/ProcessorDriver.h"

#include <cmath>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace test
{
struct StraySample
{
    const char* name;
    float value;
};

inline const std::vector<StraySample>& everyStraySample()
{
    static const std::vector<StraySample> samples{{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                                  {"+Inf", std::numeric_limits<float>::infinity()},
                                                  {"-Inf", -std::numeric_limits<float>::infinity()},
                                                  {"1e30", 1.0e30f}};
    return samples;
}

enum class InputBus
{
    main,
    sidechain
};

inline const char* describe(InputBus bus)
{
    return bus == InputBus::main ? "main input" : "side-chain";
}

// A row of the module table: its name and the settings that switch it on.
struct ModuleSwitching
{
    std::string name;
    std::vector<ParameterSetting> settings;
};

// Names the row in a test's name and messages.
inline void PrintTo(const ModuleSwitching& module, std::ostream* out)
{
    *out << module.name;
}

// Each module switched on alone (at full amount, the global mix at 100 %, the
// side-chain on and driving it at full depth), then every module on at once.
inline const std::vector<ModuleSwitching>& eachModuleAloneAndEveryModuleOn()
{
    static const auto rows = []
    {
        // Saturation runs at its default amount; "alone" switches it off.
        const std::vector<ParameterSetting> base{{"mix", 1.0f},     {"saturation", 0.0f}, {"sidechain", 1.0f},
                                                 {"phaseSC", 1.0f}, {"resSC", 1.0f},      {"satSC", 1.0f},
                                                 {"harmSC", 1.0f},  {"wowSC", 1.0f},      {"flutterSC", 1.0f},
                                                 {"hissSC", 1.0f},  {"squealSC", 1.0f}};
        const auto alone = [&](std::string name, std::vector<ParameterSetting> on)
        {
            auto settings = base;
            settings.insert(settings.end(), on.begin(), on.end());
            return ModuleSwitching{std::move(name), std::move(settings)};
        };
        return std::vector<ModuleSwitching>{
            alone("wow", {{"wow", 1.0f}, {"WowBypass", 1.0f}}),
            alone("shake", {{"shake", 1.0f}, {"ShakeBypass", 1.0f}}),
            alone("hiss", {{"hiss", 1.0f}, {"HissBypass", 1.0f}}),
            alone("squeal", {{"squeal", 1.0f}, {"SquealBypass", 1.0f}}),
            alone("harm", {{"harm", 1.0f}, {"HarmBypass", 1.0f}}),
            alone("saturation", {{"saturation", 1.0f}}),
            alone("magnet", {{"magnet", 1.0f}, {"MagnetBypass", 1.0f}}),
            alone("resonator", {{"resonator", 1.0f}, {"ResonatorBypass", 1.0f}}),
            alone("phaser", {{"phase", 1.0f}, {"PhaseBypass", 1.0f}}),
            alone("doubler", {{"doubler", 1.0f}}),
            alone("detune", {{"detune", 1.0f}}),
            alone("side-chain detune", {{"sidechainDetune", 1.0f}}),
            alone("color", {{"color", 1.0f}}),
            ModuleSwitching{"every module", everyModuleAtFullAmount()},
        };
    }();
    return rows;
}

// How the processor that got the stray sample came out of it, beside its twin.
struct Recovery
{
    // Longest a non-finite output may last after the stray sample, and the
    // time after which the output must be back at the twin's level.
    static constexpr double fewMilliseconds = 5.0;
    static constexpr double settleSeconds = 1.0;
    // How far the level may stray from the twin's once settled: the noise
    // modules draw other random numbers in each instance.
    static constexpr double levelToleranceDb = 1.5;
    static constexpr double peakToleranceDb = 3.0;

    // Time from the stray sample to the last non-finite output sample, and to
    // the last one above +24 dBFS; negative when there was none.
    double lastNonFiniteMs = -1.0;
    double lastAboveBoundMs = -1.0;
    // Output levels over the comparison window (from `settleSeconds` after the
    // stray sample on), in dB: the processor's and its twin's, RMS and peak.
    double rmsDb = 0.0, twinRmsDb = 0.0, peakDb = 0.0, twinPeakDb = 0.0;

    // The first rule broken after `stray`, empty when every rule held: the
    // output finite again within a few milliseconds, not above +24 dBFS a
    // second later, and then at the twin's level. A value that is no number at
    // all is silence, so nothing louder than the twin follows it either; a
    // huge one is a loud click, which the tape may play again later.
    std::string brokenRule(const StraySample& stray) const
    {
        if (lastNonFiniteMs > fewMilliseconds)
            return "the output is not finite again within a few milliseconds: " + describe();
        if (lastAboveBoundMs >= 1000.0 * settleSeconds)
            return "the output stays above +24 dBFS: " + describe();
        if (std::abs(rmsDb - twinRmsDb) > levelToleranceDb)
            return "the output is not back at its level: " + describe();
        if (!std::isfinite(stray.value) && peakDb > twinPeakDb + peakToleranceDb)
            return "the output peaks above the twin's: " + describe();
        return {};
    }

    std::string describe() const
    {
        std::ostringstream text;
        text << "last non-finite output " << lastNonFiniteMs << " ms and last above +24 dBFS " << lastAboveBoundMs
             << " ms after the stray sample; then RMS " << rmsDb << " dB (twin " << twinRmsDb << " dB), peak " << peakDb
             << " dB (twin " << twinPeakDb << " dB)";
        return text.str();
    }
};

// Feeds a processor and its twin, both prepared alike with the same settings,
// the same signal: a sine of -12 dBFS on the main bus, whose frequency lies on
// a bin of the 1024-point spectrum and changes with every stray sample (so a
// spectrum that stopped following the output shows the old one), and on the
// side-chain the gated square of the stress signal. Only the first processor
// gets the stray samples.
class TwinRun
{
public:
    static constexpr double windowSeconds = 0.2;

    TwinRun(juce::AudioProcessor& processorWithStray, juce::AudioProcessor& twinProcessor, double sampleRate,
            int blockSize)
        : processor(processorWithStray)
        , twin(twinProcessor)
        , rate(sampleRate)
        , block(blockSize)
        , mainChannels(processor.getMainBusNumInputChannels())
        , sideChannels(processor.getTotalNumInputChannels() - mainChannels)
        , buffer(std::max(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), blockSize)
        , twinBuffer(buffer.getNumChannels(), blockSize)
    {
    }

    // Both processors run `seconds` of the signal.
    void run(double seconds) { runFor(seconds, nullptr); }

    // The processor gets `stray` as the next sample of the first channel of
    // `bus` (in the middle of a block), then both run on for the settling time
    // and the comparison window.
    Recovery strayAndRecover(const StraySample& stray, InputBus bus)
    {
        jassert(bus == InputBus::main || sideChannels > 0);
        const Stray pending{stray.value, bus == InputBus::main ? 0 : mainChannels};
        frequencyBin = frequencyBin == lowBin ? highBin : lowBin;
        return runFor(Recovery::settleSeconds + windowSeconds, &pending);
    }

    // The main signal's present frequency, as a bin of the 1024-point spectrum.
    int signalBin() const { return frequencyBin; }

    static constexpr int spectrumSize = 1024;
    static constexpr float boundDb = 24.0f;

private:
    static constexpr int lowBin = 10, highBin = 24;

    struct Stray
    {
        float value;
        int channel;
    };

    static double toDb(double level) { return 20.0 * std::log10(std::max(level, 1.0e-12)); }

    Recovery runFor(double seconds, const Stray* stray)
    {
        const auto total = static_cast<std::int64_t>(seconds * rate);
        const auto strayAt = stray != nullptr ? std::min<std::int64_t>(block / 2, total - 1) : -1;
        const auto windowStart = static_cast<std::int64_t>(Recovery::settleSeconds * rate);
        const auto bound = std::pow(10.0f, boundDb / 20.0f);
        const auto msAfterStray = [&](std::int64_t i) { return 1000.0 * static_cast<double>(i - strayAt) / rate; };

        Recovery recovery;
        double sum = 0.0, twinSum = 0.0, peak = 0.0, twinPeak = 0.0;
        std::int64_t windowLength = 0;
        juce::MidiBuffer midi;

        for (std::int64_t start = 0; start < total; start += block)
        {
            const auto length = static_cast<int>(std::min<std::int64_t>(block, total - start));
            buffer.setSize(buffer.getNumChannels(), length, false, false, true);
            twinBuffer.setSize(buffer.getNumChannels(), length, false, false, true);
            fill(length);
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                twinBuffer.copyFrom(channel, 0, buffer, channel, 0, length);
            if (strayAt >= start && strayAt < start + length)
                buffer.setSample(stray->channel, static_cast<int>(strayAt - start), stray->value);

            processor.processBlock(buffer, midi);
            twin.processBlock(twinBuffer, midi);
            if (stray == nullptr)
                continue;

            for (int i = 0; i < length; ++i)
                for (int channel = 0; channel < mainChannels; ++channel)
                {
                    const auto at = start + i;
                    const double sample = buffer.getSample(channel, i);
                    const double twinSample = twinBuffer.getSample(channel, i);
                    if (at >= strayAt && !std::isfinite(sample))
                        recovery.lastNonFiniteMs = msAfterStray(at);
                    if (at >= strayAt && std::abs(sample) > bound)
                        recovery.lastAboveBoundMs = msAfterStray(at);
                    if (at - strayAt >= windowStart)
                    {
                        sum += sample * sample;
                        twinSum += twinSample * twinSample;
                        peak = std::max(peak, std::abs(sample));
                        twinPeak = std::max(twinPeak, std::abs(twinSample));
                        ++windowLength;
                    }
                }
        }

        const auto count = static_cast<double>(std::max<std::int64_t>(windowLength, 1));
        recovery.rmsDb = toDb(std::sqrt(sum / count));
        recovery.twinRmsDb = toDb(std::sqrt(twinSum / count));
        recovery.peakDb = toDb(peak);
        recovery.twinPeakDb = toDb(twinPeak);
        return recovery;
    }

    void fill(int length)
    {
        const auto frequency = frequencyBin * rate / spectrumSize;
        for (int i = 0; i < length; ++i, ++position)
        {
            const auto t = static_cast<double>(position) / rate;
            const auto main = static_cast<float>(0.25 * std::sin(2.0 * juce::MathConstants<double>::pi * phase));
            phase = std::fmod(phase + frequency / rate, 1.0);
            setMainAndKeySample(buffer, i, main, gatedSquareKey(t), mainChannels, sideChannels);
        }
    }

    juce::AudioProcessor& processor;
    juce::AudioProcessor& twin;
    double rate;
    int block;
    int mainChannels, sideChannels;
    juce::AudioBuffer<float> buffer, twinBuffer;
    std::int64_t position = 0;
    double phase = 0.0;
    int frequencyBin = lowBin;
};
} // namespace test
