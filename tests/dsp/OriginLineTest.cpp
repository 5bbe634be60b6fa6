#include "dsp/origins/OriginLine.h"
#include "dsp/afw/LinearDelayLine.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace
{
constexpr int blockCapacity = 300;
constexpr double channelOneLead = 0.25; // channel 1's origins, apart from channel 0's
constexpr double span = 0.5;            // each sample's latest origin, past its earliest

// The origin line beside two audio lines that carry, as samples, the earliest
// and the latest origins: once the lines are full, the origins it hands out
// must be the very bits the audio lines hand out at the same delays.
class OriginLineBesideAudio
{
public:
    explicit OriginLineBesideAudio(int maximumDelay)
    {
        buffer.prepare(blockCapacity);
        line.prepare(maximumDelay, 2);
        for (auto* audio : {&audioLines[0], &audioLines[1], &companion, &companionAlone})
        {
            audio->setMaximumDelayInSamples(maximumDelay);
            audio->prepare({48000.0, blockCapacity, 2});
        }
    }

    // Runs `length` samples from `start` on, `runOrigins` on the origins and
    // `runAudio(line, channel, samples)` on each audio line's channels, and
    // compares from sample `firstCompared` on.
    void runBlock(std::size_t start, std::size_t length, const std::function<void(quorin::SampleOrigins&)>& runOrigins,
                  const std::function<void(afw::dsp::LinearDelayLine<double>&, int, double*)>& runAudio,
                  std::size_t firstCompared)
    {
        buffer.startBlock(static_cast<std::int64_t>(start), length);
        std::array<std::array<std::vector<double>, 2>, 2> audio; // [earliest/latest][channel]
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            const auto lead = channel == 1 ? channelOneLead : 0.0;
            for (std::size_t i = 0; i < length; ++i)
            {
                origins.set(channel, i, origins.earliest(channel)[i] + lead);
                origins.include(channel, i, origins.earliest(channel)[i], origins.earliest(channel)[i] + span);
            }
            audio[0][channel].assign(origins.earliest(channel), origins.earliest(channel) + length);
            audio[1][channel].assign(origins.latest(channel), origins.latest(channel) + length);
        }

        // The origins' run may compare the audio beside them (runCompanions).
        ASSERT_NO_FATAL_FAILURE(runOrigins(origins));
        for (int kind = 0; kind < 2; ++kind)
            for (int channel = 0; channel < 2; ++channel)
                runAudio(audioLines[static_cast<std::size_t>(kind)], channel,
                         audio[static_cast<std::size_t>(kind)][static_cast<std::size_t>(channel)].data());

        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t i = 0; i < length; ++i)
            {
                if (start + i < firstCompared)
                    continue;
                ASSERT_EQ(origins.earliest(channel)[i], audio[0][channel][i])
                    << "channel " << channel << ", sample " << start + i;
                ASSERT_EQ(origins.latest(channel)[i], audio[1][channel][i])
                    << "channel " << channel << ", sample " << start + i;
            }
    }

    quorin::OriginLine line;

    // Runs `run(companion, samples)` on a copy of each channel's earliest
    // origins as audio, beside the origin line (as a stage's own audio line
    // runs beside it), and `runAlone(companionAlone, samples)` on another
    // copy: the two audio lines must hand out the same samples.
    void runCompanions(quorin::SampleOrigins& read,
                       const std::function<void(afw::dsp::LinearDelayLine<double>&, std::array<double*, 2>)>& run,
                       const std::function<void(afw::dsp::LinearDelayLine<double>&, std::array<double*, 2>)>& runAlone)
    {
        std::array<std::vector<double>, 2> beside, alone;
        for (std::size_t channel = 0; channel < 2; ++channel)
        {
            beside[channel].assign(read.earliest(channel), read.earliest(channel) + read.size());
            alone[channel] = beside[channel];
        }
        run(companion, {beside[0].data(), beside[1].data()});
        runAlone(companionAlone, {alone[0].data(), alone[1].data()});
        for (std::size_t channel = 0; channel < 2; ++channel)
            for (std::size_t i = 0; i < read.size(); ++i)
                ASSERT_TRUE(beside[channel][i] == alone[channel][i] ||
                            (std::isnan(beside[channel][i]) && std::isnan(alone[channel][i])))
                    << "audio beside the origins, channel " << channel << ", sample " << i;
    }

private:
    quorin::SampleOriginsBuffer buffer;
    quorin::SampleOrigins& origins = buffer.block();
    std::array<afw::dsp::LinearDelayLine<double>, 2> audioLines;
    afw::dsp::LinearDelayLine<double> companion, companionAlone;
};

std::vector<double> randomDelays(std::size_t count, double lowest, double highest, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> delayOf(lowest, highest);
    std::vector<double> delays(count);
    for (auto& d : delays)
        d = random() % 5 == 0 ? std::round(delayOf(random)) : delayOf(random);
    if (lowest < 0.0)
        for (std::size_t i = 0; i < delays.size(); i += 97)
            delays[i] = std::numeric_limits<double>::quiet_NaN();
    return delays;
}
} // namespace

// Every way of running the origin line reads the origins where the audio line
// reads its samples, bit for bit: per channel, both channels on one delay
// (as the wobble's vibratos run), both channels in one pass on a delay each
// (as the doubler's voices run) and on one delay for the whole block, whole or
// fractional, for delays that sweep the line, reach past its end, or (where
// the way of running allows it) are negative or not a number. Run in one pass
// with the stage's own audio line, the origins and that line's samples are
// those of the two run apart, also once the two lines stand at different
// places (a block the audio line missed), where the pass falls back on them.
TEST(OriginLine, ReadsTheOriginsWhereTheAudioLineReadsItsSamples)
{
    enum class Way
    {
        perChannel,
        stereoOneDelay,
        constantWhole,
        constantFraction,
        perChannelWithAudio,
        stereoWithAudio,
        stereoTwoDelaysWithAudio
    };
    struct Case
    {
        const char* name;
        Way way;
        int maximumDelay;
        double lowest, highest;
        bool audioMissesABlock = false;
    };
    const Case cases[] = {
        {"per channel, sweeping", Way::perChannel, 700, 0.0, 700.0},
        {"per channel, past the ends", Way::perChannel, 100, -5.0, 130.0},
        {"stereo on one delay", Way::stereoOneDelay, 700, 0.0, 700.0},
        {"stereo on one delay, short line", Way::stereoOneDelay, 2, 0.0, 2.0},
        {"stereo on one delay, past the end", Way::stereoOneDelay, 100, 0.0, 130.0},
        {"whole delay for the block", Way::constantWhole, 1200, 0.0, 1200.0},
        {"fractional delay for the block", Way::constantFraction, 300, 0.0, 300.0},
        {"per channel with its audio, past the ends", Way::perChannelWithAudio, 100, -5.0, 130.0},
        {"per channel with its audio, sweeping", Way::perChannelWithAudio, 700, 0.0, 700.0},
        {"stereo with its audio, past the end", Way::stereoWithAudio, 100, 0.0, 130.0},
        {"stereo with its audio, short line", Way::stereoWithAudio, 2, 0.0, 2.0},
        {"stereo with its audio, out of step", Way::stereoWithAudio, 300, 0.0, 300.0, true},
        {"per channel with its audio, out of step", Way::perChannelWithAudio, 300, 0.0, 300.0, true},
        {"stereo on two delays with its audio, sweeping", Way::stereoTwoDelaysWithAudio, 700, 0.0, 700.0},
        {"stereo on two delays with its audio, past the end", Way::stereoTwoDelaysWithAudio, 100, 0.0, 130.0},
        {"stereo on two delays with its audio, short line", Way::stereoTwoDelaysWithAudio, 2, 0.0, 2.0},
        {"stereo on two delays with its audio, out of step", Way::stereoTwoDelaysWithAudio, 300, 0.0, 300.0, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        OriginLineBesideAudio lines(c.maximumDelay);
        constexpr std::size_t total = 4000;
        const auto left = randomDelays(total, c.lowest, c.highest, 3);
        const auto right = randomDelays(total, c.lowest, c.highest, 4);
        const auto firstCompared = static_cast<std::size_t>(c.maximumDelay) + 2;

        // Blocks of varying length, so that the positions carry over.
        int blockIndex = 0;
        for (std::size_t start = 0, length = 1; start < total; start += length, length = length * 3 % 257 + 1)
        {
            const auto audioRuns = !(c.audioMissesABlock && blockIndex++ == 3);
            length = std::min(length, total - start);
            const auto* leftDelays = left.data() + start;
            const auto* rightDelays = right.data() + start;
            // One delay per block: the block's first random one, or it rounded down.
            const auto constant = c.way == Way::constantWhole ? std::floor(left[start]) : left[start];
            const auto n = static_cast<int>(length);

            std::function<void(quorin::SampleOrigins&)> runOrigins;
            std::function<void(afw::dsp::LinearDelayLine<double>&, int, double*)> runAudio;
            switch (c.way)
            {
                case Way::perChannel:
                    runOrigins = [&](quorin::SampleOrigins& origins)
                    {
                        lines.line.process(origins, 0, leftDelays);
                        lines.line.process(origins, 1, rightDelays);
                    };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, channel == 0 ? leftDelays : rightDelays, n); };
                    break;
                case Way::stereoOneDelay:
                    runOrigins = [&](quorin::SampleOrigins& origins) { lines.line.processStereo(origins, leftDelays); };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, leftDelays, n); };
                    break;
                case Way::perChannelWithAudio:
                    runOrigins = [&](quorin::SampleOrigins& origins)
                    {
                        const std::array<const double*, 2> delays{leftDelays, rightDelays};
                        lines.runCompanions(
                            origins,
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                for (std::size_t channel = 0; channel < 2; ++channel)
                                    if (audioRuns)
                                        lines.line.processWith(audio, channel, samples[channel], delays[channel], n,
                                                               origins);
                                    else
                                        lines.line.process(origins, channel, delays[channel]);
                            },
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                for (int channel = 0; channel < 2 && audioRuns; ++channel)
                                    audio.process(channel, samples[static_cast<std::size_t>(channel)],
                                                  delays[static_cast<std::size_t>(channel)], n);
                            });
                    };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, channel == 0 ? leftDelays : rightDelays, n); };
                    break;
                case Way::stereoWithAudio:
                    runOrigins = [&](quorin::SampleOrigins& origins)
                    {
                        lines.runCompanions(
                            origins,
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                if (audioRuns)
                                    lines.line.processStereoWith(audio, samples[0], samples[1], leftDelays, n, origins);
                                else
                                    lines.line.processStereo(origins, leftDelays);
                            },
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                if (audioRuns)
                                    audio.processStereo(samples[0], samples[1], leftDelays, n);
                            });
                    };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, leftDelays, n); };
                    break;
                case Way::stereoTwoDelaysWithAudio:
                    runOrigins = [&](quorin::SampleOrigins& origins)
                    {
                        lines.runCompanions(
                            origins,
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                if (audioRuns)
                                    lines.line.processStereoWith(audio, samples[0], samples[1], leftDelays, rightDelays,
                                                                 n, origins);
                                else
                                    for (std::size_t channel = 0; channel < 2; ++channel)
                                        lines.line.process(origins, channel, channel == 0 ? leftDelays : rightDelays);
                            },
                            [&](afw::dsp::LinearDelayLine<double>& audio, std::array<double*, 2> samples)
                            {
                                if (audioRuns)
                                    audio.processStereo(samples[0], samples[1], leftDelays, rightDelays, n);
                            });
                    };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, channel == 0 ? leftDelays : rightDelays, n); };
                    break;
                case Way::constantWhole:
                case Way::constantFraction:
                    runOrigins = [&](quorin::SampleOrigins& origins)
                    {
                        lines.line.process(origins, 0, constant);
                        lines.line.process(origins, 1, constant);
                    };
                    runAudio = [&](afw::dsp::LinearDelayLine<double>& audio, int channel, double* samples)
                    { audio.process(channel, samples, constant, n); };
                    break;
            }
            ASSERT_NO_FATAL_FAILURE(lines.runBlock(start, length, runOrigins, runAudio, firstCompared))
                << "block from " << start;
        }
    }
}

// Until the line has taken in what a delay reaches back to, the samples read
// there have no origin; between such a sample and a recorded one the
// recorded one's origin is taken, as a sample made from it.
TEST(OriginLine, SamplesFromBeforeTheFirstOneHaveNoOriginAndAMixTakesTheRecordedOne)
{
    quorin::SampleOriginsBuffer buffer;
    buffer.prepare(8);
    quorin::OriginLine line;
    line.prepare(10, 2);
    buffer.startBlock(100, 8);
    auto& origins = buffer.block();
    const std::vector<float> delays(8, 2.5f);
    line.processStereo(origins, delays.data());

    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        for (std::size_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(std::isnan(origins.earliest(channel)[i])) << i;
            EXPECT_TRUE(std::isnan(origins.latest(channel)[i])) << i;
        }
        // Sample 2 mixes input sample 100 with the empty slot before it.
        EXPECT_EQ(origins.earliest(channel)[2], 100.0);
        EXPECT_EQ(origins.latest(channel)[2], 100.0);
        for (std::size_t i = 3; i < 8; ++i)
            EXPECT_EQ(origins.earliest(channel)[i], 100.0 + static_cast<double>(i) - 2.5) << i;
    }
}
