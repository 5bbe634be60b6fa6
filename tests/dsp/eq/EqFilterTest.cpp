/*
 * Tests the equaliser's Filter on its own. Measured gains are checked against the drawn shapes at
 * two sample rates, and the low- and high-passes are checked as Butterworth designs that ignore
 * quality. Other cases cover stability near Nyquist and glides that move the frequency in equal
 * log steps over 20 ms with a fresh design per sample. Most cases build a resting filter with
 * makeRestingFilter, run a signal through filterSignal in blocks, and compare the result with a
 * reference, another filter's bits or a peak bound. The last cases cover transparent and bypassed
 * passes, exact decay to silence, resting filters in series, and allocation.
 */
#include "dsp/eq/EqFilter.h"
#include "dsp/eq/EqTestFilters.h"

#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <tuple>
#include <vector>

namespace
{
using namespace eq_test;

double gainDbAt(const Node& node, double probe, double sampleRate, int blockSize = 512)
{
    // A fresh resting filter on each call, so earlier probes leave no state behind.
    auto filter = makeRestingFilter(node, sampleRate, blockSize);
    return test::measureGainDb([&](std::vector<double>& signal) { filterSignal(*filter, signal, blockSize); }, probe,
                               sampleRate);
}

//==============================================================================
struct ResponseCase
{
    Node node;
    double probe;
    double expectedDb;
    double toleranceDb;
};

class EqFilterResponseTest : public ::testing::TestWithParam<std::tuple<ResponseCase, double>>
{
};

TEST_P(EqFilterResponseTest, NodeTypeShapesTheSpectrumAsDrawn)
{
    const auto& [c, sampleRate] = GetParam();
    EXPECT_NEAR(gainDbAt(c.node, c.probe, sampleRate), c.expectedDb, c.toleranceDb);
}

// Shelves are probed far past their corner, at 25 Hz for a 200 Hz low shelf and 15 kHz for a 2 kHz
// high shelf, with looser tolerances there. The 8 kHz probe checks that a 1 kHz peak with quality
// 4 has fallen back to 0 dB.
const ResponseCase responseCases[] = {
    {{sFilterTypesEnum::peak, 1000.0f, 1.0f, 12.0f}, 1000.0, 12.0, 0.05},
    {{sFilterTypesEnum::peak, 1000.0f, 1.0f, -12.0f}, 1000.0, -12.0, 0.05},
    {{sFilterTypesEnum::peak, 1000.0f, 4.0f, 12.0f}, 8000.0, 0.0, 0.1},
    {{sFilterTypesEnum::lowShelf, 200.0f, 0.707f, 6.0f}, 25.0, 6.0, 0.2},
    {{sFilterTypesEnum::lowShelf, 200.0f, 0.707f, 6.0f}, 8000.0, 0.0, 0.05},
    {{sFilterTypesEnum::highShelf, 2000.0f, 0.707f, -6.0f}, 15000.0, -6.0, 0.3},
    {{sFilterTypesEnum::highShelf, 2000.0f, 0.707f, -6.0f}, 60.0, 0.0, 0.05},
    // Butterworth: -3 dB at the cutoff whatever the node's quality.
    {{sFilterTypesEnum::lowPass, 1000.0f, 5.0f, 0.0f}, 1000.0, -3.01, 0.05},
    {{sFilterTypesEnum::highPass, 1000.0f, 0.2f, 0.0f}, 1000.0, -3.01, 0.05},
    {{sFilterTypesEnum::lowPass, 1000.0f, 1.0f, 0.0f}, 100.0, 0.0, 0.05},
};

// Each of the ten cases runs at 44100 and 96000 Hz, twenty runs in all.
INSTANTIATE_TEST_SUITE_P(TypesAndRates, EqFilterResponseTest,
                         ::testing::Combine(::testing::ValuesIn(responseCases), ::testing::Values(44100.0, 96000.0)));

TEST(EqFilterTest, LowPassFallsTwelveDecibelsPerOctaveWhateverItsQuality)
{
    constexpr double sampleRate = 96000.0;
    for (const auto quality : {0.2f, 0.707f, 5.0f})
    {
        const Node node{sFilterTypesEnum::lowPass, 500.0f, quality, 0.0f};
        // 4000 and 8000 Hz are three and four octaves above the 500 Hz cutoff, so they measure one
        // octave of the stopband slope.
        const auto octaveDrop = gainDbAt(node, 4000.0, sampleRate) - gainDbAt(node, 8000.0, sampleRate);
        const auto butterworthDrop =
            butterworthDb(500.0, 4000.0, sampleRate, true) - butterworthDb(500.0, 8000.0, sampleRate, true);
        EXPECT_NEAR(butterworthDrop, 12.0, 0.5); // a little more near Nyquist, from the bilinear warp
        EXPECT_NEAR(octaveDrop, butterworthDrop, 0.05) << "quality " << quality;
    }

    // The quality has no effect on the design at all.
    auto noise = test::makeNoise<double>(4096, 3);
    auto a = noise, b = noise;
    // Qualities 0.2 and 5 at the same cutoff must give identical bits, not merely close ones.
    filterSignal(*makeRestingFilter({sFilterTypesEnum::lowPass, 700.0f, 0.2f, 0.0f}, sampleRate, 256), a, 256);
    filterSignal(*makeRestingFilter({sFilterTypesEnum::lowPass, 700.0f, 5.0f, 0.0f}, sampleRate, 256), b, 256);
    EXPECT_TRUE(test::isBitIdentical(a.data(), b.data(), static_cast<int>(a.size())));
}

TEST(EqFilterTest, GainFactorOfZeroFiltersCleanly)
{
    for (const auto type : {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf})
    {
        // The gain factor is linear, as gainFactor(dB) and 1.0 for 0 dB show elsewhere. So 0 asks
        // a shelf or peak for no gain at all, and the output must still be clean.
        auto filter = std::make_unique<Filter>();
        filter->setParameters(1000.0f, 0.707f, 0.0f, type, false);
        filter->prepare({44100.0, 512, 1});
        auto noise = test::makeNoise<double>(8192, 5);
        filterSignal(*filter, noise, 512);
        EXPECT_TRUE(test::isCleanSignal(noise.data(), static_cast<int>(noise.size()))) << "type " << type;
    }
}

TEST(EqFilterTest, NodesNearTwentyKilohertzStayStableAtLowSampleRates)
{
    // 20 kHz lies above Nyquist at both rates (11025 and 16000 Hz), so each design must cope with
    // a node past the top of the band.
    for (const auto sampleRate : {22050.0, 32000.0})
        for (const auto type : {sFilterTypesEnum::lowPass, sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak,
                                sFilterTypesEnum::highShelf, sFilterTypesEnum::highPass})
        {
            auto filter = makeRestingFilter({type, 20000.0f, 0.707f, 6.0f}, sampleRate, 512);
            auto noise = test::makeNoise<double>(static_cast<int>(sampleRate), 9);
            filterSignal(*filter, noise, 512);
            EXPECT_TRUE(test::isCleanSignal(noise.data(), static_cast<int>(noise.size())));
            EXPECT_LT(test::peak(noise.data(), static_cast<int>(noise.size())), 8.0)
                << "rate " << sampleRate << " type " << type;
        }
}

//==============================================================================
// Blocks of every size give the same result: while a value glides the filter
// is redesigned for every sample, at rest once per block.
class EqFilterGlideTest : public ::testing::TestWithParam<std::tuple<double, int>>
{
protected:
    double sampleRate() const { return std::get<0>(GetParam()); }
    int blockSize() const { return std::get<1>(GetParam()); }
};

TEST_P(EqFilterGlideTest, FrequencyChangeGlidesInOctavesOverTwentyMillisecondsWithAFreshDesignPerSample)
{
    // The ramp length in samples, floored: 882 at 44100 Hz.
    const auto steps = static_cast<int>(std::floor(0.020000001415610313 * sampleRate()));
    const double from = 500.0, to = 5000.0;

    auto filter = makeRestingFilter({sFilterTypesEnum::lowPass, static_cast<float>(from), 0.707f, 0.0f}, sampleRate(),
                                    blockSize());
    // Only the frequency changes, from 500 to 5000 Hz, so the glide covers ln 10 in log frequency.
    filter->setParameters(static_cast<float>(to), 0.707f, 1.0f, sFilterTypesEnum::lowPass, false);
    EXPECT_TRUE(filter->isGliding());

    // 2000 samples past the ramp check that the filter holds the target once it rests.
    const auto input = test::makeNoise<double>(steps + 2000, 17);
    auto output = input;
    filterSignal(*filter, output, blockSize());
    EXPECT_FALSE(filter->isGliding());

    // Reference: equal steps of the logarithm, the target exactly once the
    // glide ends, a design for each of them, in one running section.
    const auto step = (std::log(to) - std::log(from)) / steps;
    // ic1 and ic2 are the reference section's two states, carried from each sample to the next.
    double value = std::log(from), ic1 = 0.0, ic2 = 0.0;
    for (size_t i = 0; i < input.size(); ++i)
    {
        // Sample i is the (i+1)th after the change, so the first output already uses one step. At
        // 44100 Hz the step is ln 10 / 882 ≈ 0.00261, and index 881 onwards uses exactly 5000 Hz.
        const auto sample = static_cast<int>(i) + 1;
        value = sample < steps ? value + step : std::log(to);

        SvfCoefficients c;
        // Before the ramp ends the design uses exp of the summed steps. From then on it uses the
        // exact target, so rounding in the sum never reaches the resting design.
        designNodeFilter(sFilterTypesEnum::lowPass, sampleRate(), sample < steps ? std::exp(value) : to, 0.707, 1.0, c);
        ASSERT_NEAR(output[i], svfStep(c, input[i], ic1, ic2), 1.0e-9) << "sample " << i;
    }
}

// A low-pass closing across the whole range in one glide: its section
// follows the moving design without ringing up, so a low tone or white noise
// through it never peaks above the louder of its steady outputs before and
// after the glide.
TEST_P(EqFilterGlideTest, LowPassClosingNeverPeaksAboveItsSteadyOutput)
{
    constexpr int length = 16384;
    // Tone 0 means white noise. `start` shifts the sine's phase (and the noise seed), so a second
    // signal starting at `length` continues the first without a jump.
    const auto signal = [this](double frequency, int start)
    {
        if (frequency == 0.0)
            return test::makeNoise<double>(length, static_cast<std::uint32_t>(40 + start));
        return test::makeSine<double>(frequency, sampleRate(), length, 1.0,
                                      juce::MathConstants<double>::twoPi * frequency * start / sampleRate());
    };
    const auto lowPassAt = [this](float frequency) {
        return makeRestingFilter({sFilterTypesEnum::lowPass, frequency, 0.707f, 0.0f}, sampleRate(), blockSize());
    };

    for (const auto tone : {30.0, 200.0, 0.0})
    {
        double louder = 0.0;
        for (const auto frequency : {20000.0f, 20.0f})
        {
            auto steady = signal(tone, 0);
            filterSignal(*lowPassAt(frequency), steady, blockSize());
            // Second halves only, so each filter's start-up has passed before the louder steady
            // peak is taken.
            louder = std::max(louder, test::peak(steady.data() + length / 2, length / 2));
        }

        auto filter = lowPassAt(20000.0f);
        auto before = signal(tone, 0);
        filterSignal(*filter, before, blockSize());
        // 20 kHz to 20 Hz is nearly ten octaves in one 20 ms glide.
        filter->setParameters(20.0f, 0.707f, 1.0f, sFilterTypesEnum::lowPass, false);
        auto closing = signal(tone, length);
        filterSignal(*filter, closing, blockSize());
        // The closing block may rise at most 0.01 dB above the louder steady level.
        EXPECT_LE(test::toDecibels(test::peak(closing.data(), length) / louder), 0.01)
            << (tone > 0.0 ? "sine at " + std::to_string(tone) + " Hz" : "white noise");
    }
}

// A node changing type fades through transparency instead of designing the
// new type with the old values: white noise through it never peaks above the
// louder setting's steady peak by more than a fraction of a decibel.
TEST(EqFilterTest, TypeChangesStayWithinTheLouderOfTheTwoSettings)
{
    struct Case
    {
        const char* name;
        Node from, to;
        bool fromBypassed, toBypassed;
    };
    const Case cases[] = {
        {"peak +24 dB at 100 Hz to high shelf -24 dB",
         {sFilterTypesEnum::peak, 100.0f, 0.707f, 24.0f},
         {sFilterTypesEnum::highShelf, 100.0f, 0.707f, -24.0f},
         false,
         false},
        {"low shelf -24 dB to low-pass",
         {sFilterTypesEnum::lowShelf, 2000.0f, 0.707f, -24.0f},
         {sFilterTypesEnum::lowPass, 200.0f, 0.707f, 0.0f},
         false,
         false},
    };

    for (const auto sampleRate : {44100.0, 96000.0})
        for (const auto& c : cases)
        {
            const auto steadyPeak = [&](const Node& node, bool bypassed)
            {
                auto filter = makeRestingFilter(node, sampleRate, 256);
                filter->setParameters(node.frequency, node.quality, gainFactor(node.gainDb), node.type, bypassed);
                filter->prepare({sampleRate, 256, 1});
                auto noise = test::makeNoise<double>(32768, 5);
                filterSignal(*filter, noise, 256);
                return test::peak(noise.data(), 32768);
            };
            // The reference is the louder of the two settings, each measured at rest on 32768
            // samples of noise.
            const auto louder = std::max(steadyPeak(c.from, c.fromBypassed), steadyPeak(c.to, c.toBypassed));

            auto filter = makeRestingFilter(c.from, sampleRate, 256);
            filter->setParameters(c.from.frequency, c.from.quality, gainFactor(c.from.gainDb), c.from.type,
                                  c.fromBypassed);
            filter->prepare({sampleRate, 256, 1});
            auto before = test::makeNoise<double>(16384, 6);
            filterSignal(*filter, before, 256);
            // Type, frequency and gain all change at once, partway through a run of noise.
            filter->setParameters(c.to.frequency, c.to.quality, gainFactor(c.to.gainDb), c.to.type, c.toBypassed);
            auto change = test::makeNoise<double>(16384, 7);
            filterSignal(*filter, change, 256);

            // 0.5 dB of headroom over the louder reference.
            EXPECT_LE(test::peak(change.data(), 16384), louder * juce::Decibels::decibelsToGain(0.5))
                << c.name << " at " << sampleRate << " Hz";
        }
}

TEST_P(EqFilterGlideTest, GlideEndsAfterExactlyTheRampLength)
{
    const auto steps = static_cast<int>(std::floor(0.020000001415610313 * sampleRate()));
    auto filter =
        makeRestingFilter({sFilterTypesEnum::peak, 1000.0f, 1.0f, 6.0f}, sampleRate(), std::min(blockSize(), steps));
    filter->setParameters(2000.0f, 1.0f, gainFactor(6.0f), sFilterTypesEnum::peak, false);

    // steps − 1 samples leave the glide one sample short of its end; the single sample after them
    // must end it.
    auto first = test::makeNoise<double>(steps - 1, 2);
    filterSignal(*filter, first, std::min(blockSize(), steps));
    EXPECT_TRUE(filter->isGliding());

    auto last = test::makeNoise<double>(1, 3);
    filterSignal(*filter, last, 1);
    EXPECT_FALSE(filter->isGliding());
}

// Every pairing of the shared test sample rates and block sizes.
INSTANTIATE_TEST_SUITE_P(RatesAndBlocks, EqFilterGlideTest,
                         ::testing::Combine(::testing::ValuesIn(test::testSampleRates()),
                                            ::testing::ValuesIn(test::testBlockSizes())));

//==============================================================================
TEST(EqFilterTest, TransparentShelfOrPeakPassesBitForBitAndForgetsItsState)
{
    for (const auto type : {sFilterTypesEnum::lowShelf, sFilterTypesEnum::peak, sFilterTypesEnum::highShelf})
    {
        auto filter = makeRestingFilter({type, 1000.0f, 1.0f, 12.0f}, 44100.0, 512);
        auto noise = test::makeNoise<double>(4096, 1);
        // Noise at +12 dB first, so the section holds state before the change.
        filterSignal(*filter, noise, 512);

        // Glide to 0 dB; once it rests there the filter is skipped.
        filter->setParameters(1000.0f, 1.0f, 1.0f, type, false);
        // 882 samples are the 20 ms glide at 44100 Hz, so the filter rests at 0 dB afterwards.
        auto glide = test::makeNoise<double>(882, 4);
        filterSignal(*filter, glide, 512);

        const auto input = test::makeNoise<double>(1024, 6);
        auto output = input;
        filterSignal(*filter, output, 512);
        EXPECT_TRUE(test::isBitIdentical(input.data(), output.data(), 1024)) << "type " << type;

        // Back to +12 dB: it starts again from silence, so silence stays silent.
        filter->setParameters(1000.0f, 1.0f, gainFactor(12.0f), type, false);
        std::vector<double> silence(2048, 0.0);
        // Any state left from the earlier noise would ring into this silence; exact zeros show it
        // was cleared.
        filterSignal(*filter, silence, 512);
        EXPECT_EQ(test::peak(silence.data(), 2048), 0.0) << "type " << type;
    }
}

TEST(EqFilterTest, BypassedFilterAtRestLeavesTheBlockUntouched)
{
    auto filter = std::make_unique<Filter>();
    // Bypass is set before prepare, so the test expects the very first block to pass untouched.
    filter->setParameters(1000.0f, 1.0f, gainFactor(12.0f), sFilterTypesEnum::peak, true);
    filter->prepare({44100.0, 512, 2});

    const auto input = test::makeBuffer(test::makeNoise<double>(2048, 8));
    auto output = input;
    test::processInBlocks(output, 512,
                          [&](juce::dsp::AudioBlock<double>& block)
                          { filter->process(juce::dsp::ProcessContextReplacing<double>(block)); });
    EXPECT_TRUE(test::isBitIdentical(input, output));
}

class EqFilterSignalTest : public ::testing::TestWithParam<std::tuple<sFilterTypesEnum, double, int>>
{
};

TEST_P(EqFilterSignalTest, OutputIsCleanAndDecaysToExactSilence)
{
    const auto [type, sampleRate, blockSize] = GetParam();
    auto filter = makeRestingFilter({type, 1000.0f, 2.0f, 12.0f}, sampleRate, blockSize, 2);

    // A quarter second of noise, then a full second of silence, through the same filter.
    auto signal = test::makeBuffer(test::makeNoise<double>(static_cast<int>(sampleRate / 4), 12));
    auto silence = test::makeSilence(static_cast<int>(sampleRate));
    for (auto* buffer : {&signal, &silence})
        test::processInBlocks(*buffer, blockSize,
                              [&](juce::dsp::AudioBlock<double>& block)
                              { filter->process(juce::dsp::ProcessContextReplacing<double>(block)); });

    EXPECT_TRUE(test::isCleanSignal(signal));
    EXPECT_TRUE(test::isCleanSignal(silence));
    // The last tenth of a second of silence must be exact zeros on both channels, not a decaying
    // tail.
    const auto tail = static_cast<int>(sampleRate / 10);
    for (int channel = 0; channel < 2; ++channel)
        EXPECT_EQ(test::peak(silence.getReadPointer(channel, silence.getNumSamples() - tail), tail), 0.0);
}

// Five types, two rates and two block sizes: twenty runs.
INSTANTIATE_TEST_SUITE_P(TypesRatesBlocks, EqFilterSignalTest,
                         ::testing::Combine(::testing::Values(sFilterTypesEnum::lowPass, sFilterTypesEnum::lowShelf,
                                                              sFilterTypesEnum::peak, sFilterTypesEnum::highShelf,
                                                              sFilterTypesEnum::highPass),
                                            ::testing::Values(44100.0, 96000.0), ::testing::Values(64, 441)));

//==============================================================================
TEST(EqFilterTest, RestingNodesRunInSeriesGiveTheBitsOfEachRunAlone)
{
    // Longer than the six a pass takes at once, so that chains are cut too.
    const Node chain[] = {
        {sFilterTypesEnum::lowShelf, 120.0f, 0.707f, 3.0f},   {sFilterTypesEnum::peak, 700.0f, 2.0f, -6.0f},
        {sFilterTypesEnum::highPass, 40.0f, 0.707f, 0.0f},    {sFilterTypesEnum::peak, 2500.0f, 0.5f, 9.0f},
        {sFilterTypesEnum::highShelf, 8000.0f, 0.707f, 3.0f}, {sFilterTypesEnum::lowPass, 15000.0f, 1.0f, 0.0f},
        {sFilterTypesEnum::peak, 90.0f, 4.0f, 4.0f},          {sFilterTypesEnum::peak, 5000.0f, 1.0f, -3.0f},
    };
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 96;

    // Lengths run up to all 8 nodes, which exceeds six per pass, so the chain must be cut once.
    for (const int channels : {1, 2, 3})
        for (const size_t length : {size_t{1}, size_t{3}, size_t{6}, std::size(chain)})
        {
            SCOPED_TRACE(testing::Message() << channels << " channels, " << length << " nodes");
            // Two identical sets of filters: one run one after another, the other together through
            // runRestingInSeries.
            std::vector<std::unique_ptr<Filter>> alone, inSeries;
            std::vector<Filter*> series;
            for (size_t k = 0; k < length; ++k)
            {
                alone.push_back(makeRestingFilter(chain[k], sampleRate, blockSize, channels));
                inSeries.push_back(makeRestingFilter(chain[k], sampleRate, blockSize, channels));
                series.push_back(inSeries.back().get());
            }

            // 4 × 96 + 17 = 401 samples, so the last block is a short one of 17.
            juce::AudioBuffer<double> expected(channels, 4 * blockSize + 17);
            for (int channel = 0; channel < channels; ++channel)
            {
                // A different noise seed on each channel, 7 plus the channel.
                const auto noise =
                    test::makeNoise<double>(expected.getNumSamples(), 7u + static_cast<unsigned>(channel));
                expected.copyFrom(channel, 0, noise.data(), expected.getNumSamples());
            }
            auto actual = expected;

            test::processInBlocks(expected, blockSize,
                                  [&](juce::dsp::AudioBlock<double>& block)
                                  {
                                      for (auto& filter : alone)
                                          filter->process(juce::dsp::ProcessContextReplacing<double>(block));
                                  });
            test::processInBlocks(actual, blockSize,
                                  [&](juce::dsp::AudioBlock<double>& block)
                                  {
                                      // runRestingInSeries runs only after every filter's
                                      // startBlock has reported that it rests.
                                      for (auto* filter : series)
                                          ASSERT_EQ(filter->startBlock(), Filter::BlockRole::rests);
                                      Filter::runRestingInSeries(series.data(), series.size(), block);
                                  });
            EXPECT_TRUE(test::isBitIdentical(actual, expected));
        }
}

TEST(EqFilterTest, DesigningAndFilteringNeverAllocates)
{
    Filter filter;
    filter.prepare({48000.0, 256, 2});
    auto buffer = test::makeBuffer(test::makeNoise<double>(256, 1));
    juce::dsp::AudioBlock<double> block(buffer);
    const juce::dsp::ProcessContextReplacing<double> context(block);

    // The counter covers only the design and filtering below; the filter and buffer are made
    // before it.
    test::AllocationCounter counter;
    for (int i = 0; i < 20; ++i)
    {
        // Every fifth block starts a new glide; the others run or rest.
        if (i % 5 == 0)
            filter.setParameters(500.0f + 100.0f * static_cast<float>(i), 1.0f, 2.0f, sFilterTypesEnum::peak, false);
        // At 48000 Hz a 20 ms glide lasts 960 samples, or 3.75 blocks of 256. So in each group of
        // five blocks, four glide and the fifth rests.
        filter.process(context);
    }
    EXPECT_EQ(counter.count(), 0u);
}
} // namespace
