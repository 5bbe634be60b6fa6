// The plug-in accepts any sample rate a host runs at, from 8 kHz (voice,
// telephony, games) to 768 kHz. At the low rates many frequencies the modules
// design from their parameters or fixed corners lie beyond Nyquist (the
// squeal's band at 5 kHz x 2^speed, the equaliser's nodes up to 20 kHz, the
// resonator's combs on them, the phaser's sweep, the magnet's band limit); each
// is held below it, so that every module sounds at about its level at 48 kHz.
// One table: each module alone, and every module on, at every rate.

#include "dsp/Vornalt.h"
#include "support/ParameterValues.h"
#include "support/PluginParameterLayout.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"
#include "support/TestProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace
{
const double everyHostRate[] = {8000.0,  11025.0, 16000.0,  22050.0,  32000.0,  44100.0,  48000.0,
                                88200.0, 96000.0, 176400.0, 192000.0, 352800.0, 384000.0, 768000.0};
constexpr double referenceRate = 48000.0;

// How far the level at another rate may lie from the level at 48 kHz. Rates
// differ a little by design: the saturation's detector reads the level at the
// samples, and the fewer there are the less it finds (2.0 dB below at 8 kHz
// alone); interpolated delays lose a little more of a tone the fewer samples
// carry it. A frequency left beyond Nyquist runs away by tens of dB.
constexpr double levelToleranceDb = 4.0;
// With every module on, the Resonator, the Saturation and the two tapes
// together lose more of the tones at the lowest rate: the level lies 5.5 dB
// below at 8 kHz (3.7 dB at 11.025 kHz, 2 dB or less from 16 kHz up); without
// the Resonator, the Saturation or both tapes it lies within 2.2 dB.
constexpr double everyModuleLevelToleranceDb = 6.0;

// A parameter value in its own units (0..1 amounts, Hz, dB, ms, 0/1 switches).
struct Value
{
    const char* id;
    float value;
};

struct ModuleRow
{
    std::string name;
    std::vector<Value> values;
    // On top of every module at full amount (with a side-chain key driving them).
    bool everyModule = false;

    double toleranceDb() const { return everyModule ? everyModuleLevelToleranceDb : levelToleranceDb; }
};

void PrintTo(const ModuleRow& row, std::ostream* out)
{
    *out << row.name;
}

// The global mix at 100 % and the saturation (on by default) off, so that only
// the row's module colours the sound; the side-chain detune (on by default)
// waits for its own row, since the key would stop the tape in every row.
const std::vector<Value> moduleAlone{{"mix", 1.0f}, {"saturation", 0.0f}, {"sidechainDetune", 0.0f}};

const std::vector<ModuleRow>& moduleRows()
{
    static const std::vector<ModuleRow> rows{
        {"wow", {{"wow", 1.0f}}},
        {"shake", {{"shake", 1.0f}}},
        {"hiss", {{"hiss", 1.0f}}},
        {"squeal at 0.1", {{"squeal", 0.1f}}},
        {"squeal at 1", {{"squeal", 1.0f}}},
        {"squeal at speed 0.75", {{"squeal", 1.0f}, {"speed", 0.75f}}},
        {"squeal at speed 1", {{"squeal", 1.0f}, {"speed", 1.0f}}},
        {"harm", {{"harm", 1.0f}}},
        {"saturation", {{"saturation", 1.0f}}},
        {"magnet", {{"magnet", 1.0f}}},
        // The combs follow the nodes, the highest at 13 kHz.
        {"resonator", {{"resonator", 1.0f}}},
        // Centre 8 kHz, sweeping up to 20 kHz, fed back and sharpened.
        {"phaser",
         {{"phase", 1.0f}, {"phaserFreq", 1.0f}, {"phaserDepth", 1.0f}, {"phaserRes", 1.0f}, {"phaserFeedback", 0.9f}}},
        {"doubler", {{"doubler", 1.0f}}},
        // Slow enough that the tape still moves at the end of the run.
        {"detune", {{"detune", 1.0f}, {"downtime", 6000.0f}}},
        {"side-chain detune", {{"sidechainDetune", 1.0f}}},
        {"color up", {{"color", 1.0f}}},
        {"color down", {{"color", -1.0f}}},
        // A peak, a low-pass and a high shelf at 20 kHz, kept by bank B (pull 0).
        {"equaliser at 20 kHz",
         {{"pull", 0.0f},
          {"filterFreq3", 20000.0f},
          {"filterGain3", 12.0f},
          {"filterType4", 0.0f},
          {"filterFreq4", 20000.0f},
          {"filterType5", 3.0f},
          {"filterFreq5", 20000.0f},
          {"filterGain5", 12.0f}}},
        {"every module", {{"speed", 1.0f}, {"phaserFreq", 1.0f}, {"phaserDepth", 1.0f}}, true},
    };
    return rows;
}

struct Level
{
    bool finite = true;
    double rmsDb = 0.0;
    double peakDb = 0.0;
};

// The engine on the plug-in's parameters, set to the row, prepared at `rate`:
// one second of two tones (220 Hz and 550 Hz, well inside what 8 kHz carries)
// on both channels, with the robustness runs' gated key on the side-chain.
// The level is that of the second half, once every ramp and ring has settled.
Level levelAt(const ModuleRow& row, double rate)
{
    test::TestProcessor processor{test::makePluginParameterLayout(), "quorinVornaltParameters"};
    quorin::Vornalt engine{processor.state};
    if (row.everyModule)
        test::applySettings(processor, test::everyModuleAtFullAmount());
    else
        for (const auto& value : moduleAlone)
            test::setParameter(processor.state, value.id, value.value);
    for (const auto& value : row.values)
        test::setParameter(processor.state, value.id, value.value);

    constexpr int blockSize = 256;
    engine.initialize({rate, blockSize, 2});

    const auto numSamples = static_cast<int>(rate);
    const auto low = test::makeSine(220.0, rate, numSamples, 0.25);
    const auto high = test::makeSine(550.0, rate, numSamples, 0.25);
    juce::AudioBuffer<double> main(2, blockSize);
    juce::AudioBuffer<float> key(2, blockSize);

    Level level;
    double sumOfSquares = 0.0, peak = 0.0;
    int measured = 0;
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = std::min(blockSize, numSamples - start);
        for (int i = 0; i < length; ++i)
        {
            const auto n = static_cast<size_t>(start + i);
            for (int channel = 0; channel < 2; ++channel)
            {
                main.setSample(channel, i, low[n] + high[n]);
                key.setSample(channel, i, test::gatedSquareKey(static_cast<double>(n) / rate));
            }
        }

        auto mainBlock = juce::dsp::AudioBlock<double>(main).getSubBlock(0, static_cast<size_t>(length));
        engine.process(mainBlock, juce::dsp::AudioBlock<const float>(key).getSubBlock(0, static_cast<size_t>(length)));

        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < length; ++i)
            {
                const auto y = main.getSample(channel, i);
                level.finite = level.finite && std::isfinite(y);
                if (start + i >= numSamples / 2)
                {
                    sumOfSquares += y * y;
                    peak = std::max(peak, std::abs(y));
                    ++measured;
                }
            }
    }

    level.rmsDb = test::toDecibels(std::sqrt(sumOfSquares / measured));
    level.peakDb = test::toDecibels(peak);
    return level;
}

class EngineAtEveryRate : public ::testing::TestWithParam<ModuleRow>
{
};

TEST_P(EngineAtEveryRate, StaysWithinAFewDecibelsOfItsLevelAt48kHz)
{
    const auto reference = levelAt(GetParam(), referenceRate);
    ASSERT_TRUE(reference.finite);

    for (const auto rate : everyHostRate)
    {
        if (rate == referenceRate)
            continue;
        SCOPED_TRACE(std::to_string(static_cast<int>(rate)) + " Hz");

        const auto level = levelAt(GetParam(), rate);
        EXPECT_TRUE(level.finite);
        EXPECT_NEAR(level.rmsDb, reference.rmsDb, GetParam().toleranceDb());
        EXPECT_LT(level.peakDb, reference.peakDb + GetParam().toleranceDb());
    }
}

INSTANTIATE_TEST_SUITE_P(EachModuleAloneAndEveryModuleOn, EngineAtEveryRate, ::testing::ValuesIn(moduleRows()),
                         [](const auto& testInfo)
                         {
                             auto name = testInfo.param.name;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });
} // namespace
