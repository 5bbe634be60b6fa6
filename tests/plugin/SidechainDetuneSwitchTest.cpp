// The side-chain Detune switched off, or on again, while a loud key holds its tape: the output must
// not click. The processor runs as a host runs it (stereo main bus and stereo side-chain, fixed
// blocks); a switch move that falls inside a block is played as hosts that automate sample-accurately
// play it, by splitting the block at that sample. Around the moves, no sample-to-sample step may be
// much larger than the steady sound's largest step, no sample louder than its loudest, and nothing
// may be NaN or infinite.

#include "plugin/PluginProcessor.h"
#include "support/ProcessorDriver.h"
#include "support/Signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{
// How much larger than the steady sound's largest step a step around a move may be. A fade between
// two sines of the same level steps at most a few percent more than either; a cut from the tape's
// read to the untouched input steps up to twice the signal's peak, tens of times the steady step.
constexpr double allowedStepRatio = 1.5;
// How much louder than the steady sound's loudest sample a sample around a move may be (1 dB).
constexpr double allowedPeakRatio = 1.122;
// The switch goes off this far into the run, the key having held the tape from the start.
constexpr double switchOffSeconds = 0.5;
// How long the steady sound is measured before the first move and at the end of the run.
constexpr double steadySeconds = 0.1;
// How long after a move its fade is over, with a margin.
constexpr double moveSeconds = 0.1;
// After the last move: its fade, and then steady sound to measure.
constexpr double settleSeconds = 0.2;

enum class MainSignal
{
    sine,
    noise
};

struct SwitchMove
{
    std::int64_t atSample;
    bool on;
};

// A row: when the switch moves, counted from the first block boundary after switchOffSeconds.
struct SwitchCase
{
    const char* name;
    // Samples after that boundary at which the switch goes off, as a share of the block.
    double offWithinBlock;
    // Seconds after the switch-off at which it goes on again; negative: never.
    double onAfterSeconds;
};

void PrintTo(const SwitchCase& c, std::ostream* out)
{
    *out << c.name;
}

const SwitchCase switchCases[] = {
    {"OffAtABlockBoundary", 0.0, -1.0},
    {"OffMidBlock", 0.37, -1.0},
    // Back on once the fade is over, while the key still holds the tape.
    {"OnAgainWhileTheKeyHoldsTheTape", 0.0, 0.15},
    // Back on during the fade.
    {"FlippedOffAndOnQuickly", 0.37, 0.005},
};

// The processor as a host drives it, playing a main signal and a loud key, and recording the main
// output of both channels.
class HostRun
{
public:
    HostRun(double rate, int block, MainSignal signal)
        : sampleRate(rate)
        , blockSize(block)
        , mainSignal(signal)
        , noise(test::makeNoise<float>(static_cast<int>(rate), 7, 0.3))
    {
        test::setMainAndSidechain(processor, 2, 2);
        processor.prepareToPlay(sampleRate, blockSize);
        buffer.setSize(4, blockSize);
    }

    int latency() const { return processor.getLatencySamples(); }

    // Plays `numSamples` in blocks of the prepared size, moving the switch at each move's sample.
    void play(std::int64_t numSamples, const std::vector<SwitchMove>& moves)
    {
        auto nextMove = moves.begin();
        while (played < numSamples)
        {
            auto end = std::min(played + blockSize, numSamples);
            // A host that plays automation sample-accurately ends the block at the move.
            if (nextMove != moves.end() && nextMove->atSample > played && nextMove->atSample < end)
                end = nextMove->atSample;
            if (nextMove != moves.end() && nextMove->atSample == played)
            {
                setSwitch(nextMove->on);
                ++nextMove;
            }
            playPiece(static_cast<int>(end - played));
        }
    }

    // The output of each main channel.
    std::vector<float> left, right;

private:
    void setSwitch(bool on)
    {
        auto* parameter = processor.apvts.getParameter("sidechainDetune");
        parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
    }

    float mainAt(std::int64_t n) const
    {
        if (mainSignal == MainSignal::noise)
            return noise[static_cast<size_t>(n) % noise.size()];
        return static_cast<float>(0.5 * std::sin(test::twoPi * 220.0 * static_cast<double>(n) / sampleRate));
    }

    // A 1 kHz key at -6 dBFS: above the stop threshold at the default bias, all the time.
    float keyAt(std::int64_t n) const
    {
        return static_cast<float>(0.5 * std::sin(test::twoPi * 1000.0 * static_cast<double>(n) / sampleRate));
    }

    void playPiece(int length)
    {
        for (int i = 0; i < length; ++i)
        {
            const auto n = played + i;
            test::setMainAndKeySample(buffer, i, mainAt(n), keyAt(n), 2, 2);
            buffer.setSample(1, i, -buffer.getSample(1, i));
        }
        juce::AudioBuffer<float> piece(buffer.getArrayOfWritePointers(), 4, length);
        processor.processBlock(piece, midi);
        left.insert(left.end(), piece.getReadPointer(0), piece.getReadPointer(0) + length);
        right.insert(right.end(), piece.getReadPointer(1), piece.getReadPointer(1) + length);
        played += length;
    }

    double sampleRate;
    int blockSize;
    MainSignal mainSignal;
    std::vector<float> noise;
    Template01AudioProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::int64_t played = 0;
};

struct Span
{
    std::int64_t from, to;
};

double largestStep(const std::vector<float>& x, Span span)
{
    double largest = 0.0;
    for (auto i = std::max<std::int64_t>(span.from, 1); i < span.to; ++i)
        largest = std::max(largest, std::abs(static_cast<double>(x[static_cast<size_t>(i)]) -
                                             static_cast<double>(x[static_cast<size_t>(i - 1)])));
    return largest;
}

double peakOf(const std::vector<float>& x, Span span)
{
    return test::peak(x.data() + span.from, static_cast<int>(span.to - span.from));
}

class SidechainDetuneSwitch : public ::testing::TestWithParam<SwitchCase>
{
};
} // namespace

TEST_P(SidechainDetuneSwitch, DoesNotClickWhileTheKeyHoldsTheTape)
{
    const auto& row = GetParam();
    for (const auto rate : test::testSampleRates())
        for (const auto blockSize : {64, 512})
            for (const auto signal : {MainSignal::sine, MainSignal::noise})
            {
                SCOPED_TRACE(std::to_string(rate) + " Hz, blocks of " + std::to_string(blockSize) +
                             (signal == MainSignal::sine ? ", sine" : ", noise"));
                HostRun run(rate, blockSize, signal);

                const auto seconds = [rate](double s) { return static_cast<std::int64_t>(std::round(s * rate)); };
                const auto boundary = (seconds(switchOffSeconds) + blockSize - 1) / blockSize * blockSize;
                std::vector<SwitchMove> moves{
                    {boundary + static_cast<std::int64_t>(row.offWithinBlock * blockSize), false}};
                if (row.onAfterSeconds >= 0.0)
                    moves.push_back({moves.front().atSample + seconds(row.onAfterSeconds), true});

                // The output lags the input by the reported latency.
                const auto latency = static_cast<std::int64_t>(run.latency());
                const auto firstHeard = moves.front().atSample + latency;
                const auto settled = moves.back().atSample + latency + seconds(settleSeconds);
                const auto end = settled + seconds(steadySeconds);
                run.play(end, moves);

                const Span before{firstHeard - seconds(steadySeconds), firstHeard - 1};
                const Span after{settled, end};
                for (const auto* channel : {&run.left, &run.right})
                {
                    ASSERT_TRUE(test::isCleanSignal(channel->data(), static_cast<int>(channel->size())));
                    const auto steadyStep = std::max(largestStep(*channel, before), largestStep(*channel, after));
                    const auto steadyPeak = std::max(peakOf(*channel, before), peakOf(*channel, after));
                    ASSERT_GT(steadyPeak, 0.1);
                    for (const auto& move : moves)
                    {
                        const auto heard = move.atSample + latency;
                        const Span around{heard - 1, heard + seconds(moveSeconds)};
                        const auto what = std::string(move.on ? "on" : "off") + " at sample " +
                                          std::to_string(move.atSample) + ": steady ";
                        EXPECT_LE(largestStep(*channel, around), allowedStepRatio * steadyStep)
                            << what << "step " << steadyStep;
                        EXPECT_LE(peakOf(*channel, around), allowedPeakRatio * steadyPeak)
                            << what << "peak " << steadyPeak;
                    }
                }
            }
}

INSTANTIATE_TEST_SUITE_P(SwitchMoves, SidechainDetuneSwitch, ::testing::ValuesIn(switchCases),
                         [](const ::testing::TestParamInfo<SwitchCase>& row) { return std::string(row.param.name); });
