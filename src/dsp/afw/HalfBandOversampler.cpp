#include "dsp/afw/HalfBandOversampler.h"

#include "dsp/afw/LanePair.h"

#include <algorithm>
#include <cstring>

namespace afw
{
namespace dsp
{
namespace
{
// A half-band lowpass of N = 4m + 3 taps: every other tap is zero except the
// centre one, and the taps are symmetric, so one output of the even phase is
// sum over t = 0..m of (x[t] + x[2m + 1 - t]) x tap[2t], plus the centre tap on
// the odd phase.
struct HalfBandTaps
{
    std::vector<double> evenTaps; // tap[2t], t = 0..m
    double centreTap = 0.0;       // tap[2m + 1]
    int order = 0;                // N - 1

    int span() const noexcept { return static_cast<int>(2 * evenTaps.size()) - 1; } // 2m + 1
};

HalfBandTaps designHalfBand(double transitionWidth, double stopbandDecibels)
{
    const auto coefficients =
        juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod(transitionWidth, stopbandDecibels);
    const auto* taps = coefficients->getRawCoefficients();
    const auto numTaps = static_cast<int>(coefficients->getFilterOrder()) + 1;
    jassert(numTaps % 4 == 3);
    const auto m = (numTaps - 3) / 4;

    HalfBandTaps result;
    for (int t = 0; t <= m; ++t)
        result.evenTaps.push_back(taps[2 * t]);
    result.centreTap = taps[2 * m + 1];
    result.order = numTaps - 1;
    return result;
}

// out[j] = sum over t of (x[j + t] + x[j + span - t]) x taps[t], for j = 0 to
// count - 1, each sum started at 0 and taken in the order of t. Several outputs
// run side by side in pairs of lanes (they are independent), so each lane forms
// its sum exactly as a plain loop over one output would.
void symmetricSums(const double* x, int span, const std::vector<double>& taps, double* out, int count) noexcept
{
    const auto numTaps = static_cast<int>(taps.size());
    const auto* tap = taps.data();
    int j = 0;

    constexpr int pairs = 4;
    for (; j + 2 * pairs <= count; j += 2 * pairs)
    {
        DoublePair sums[pairs] = {};
        for (int t = 0; t < numTaps; ++t)
        {
            const auto* older = x + j + t;
            const auto* newer = x + j + span - t;
            const auto c = tap[t];
            for (int k = 0; k < pairs; ++k)
                sums[k] += (loadPair(older + 2 * k) + loadPair(newer + 2 * k)) * c;
        }
        std::memcpy(out + j, sums, sizeof sums);
    }

    for (; j < count; ++j)
    {
        double sum = 0.0;
        for (int t = 0; t < numTaps; ++t)
            sum += (x[j + t] + x[j + span - t]) * tap[t];
        out[j] = sum;
    }
}

// Moves the last `keep` samples before `end` to the start of the line.
void carryOver(double* line, int end, int keep) noexcept
{
    std::memmove(line, line + end, sizeof(double) * static_cast<size_t>(keep));
}
} // namespace

// One doubling: the upsampler writes 2n samples into its buffer for n in, the
// downsampler reads 2n from it for n out.
class HalfBandOversampler::Stage
{
public:
    Stage(size_t channels, double transitionUp, double decibelsUp, double transitionDown, double decibelsDown)
        : numChannels(static_cast<int>(channels))
        , up(designHalfBand(transitionUp, decibelsUp))
        , down(designHalfBand(transitionDown, decibelsDown))
    {
    }

    double getLatencyInSamples() const noexcept { return static_cast<double>(up.order + down.order) * 0.5f; }

    void initProcessing(size_t maximumInputSamples)
    {
        const auto maximum = static_cast<int>(maximumInputSamples);
        buffer.setSize(numChannels, 2 * maximum, false, false, true);
        upLine.setSize(numChannels, up.span() + maximum, false, false, true);
        evenLine.setSize(numChannels, down.span() + maximum, false, false, true);
        oddLine.setSize(numChannels, centreDelay() + maximum, false, false, true);
        sums.resize(static_cast<size_t>(maximum));
        buffer.clear();
        reset();
    }

    // Empties the filters and the output as a clear of every buffer would, but touches only what
    // may hold anything: the histories the filters carry from block to block (the rest of each line
    // is written before it is read) and the part of the output blocks have used since the last
    // reset. So a reset costs what the filters and the blocks hold, not the prepared size, and an
    // oversampling factor that changes every few blocks stays cheap.
    void reset() noexcept
    {
        for (int channel = 0; channel < numChannels; ++channel)
        {
            juce::FloatVectorOperations::clear(upLine.getWritePointer(channel), up.span());
            juce::FloatVectorOperations::clear(evenLine.getWritePointer(channel), down.span());
            juce::FloatVectorOperations::clear(oddLine.getWritePointer(channel), centreDelay());
            juce::FloatVectorOperations::clear(buffer.getWritePointer(channel), static_cast<int>(outputUsed));
        }
        outputUsed = 0;
    }

    // Every write to the output goes through a view taken here, or comes just before one.
    juce::dsp::AudioBlock<double> getProcessedSamples(size_t numSamples) noexcept
    {
        outputUsed = std::max(outputUsed, numSamples);
        return juce::dsp::AudioBlock<double>(buffer).getSubBlock(0, numSamples);
    }

    void processUp(const juce::dsp::AudioBlock<const double>& input) noexcept
    {
        const auto n = static_cast<int>(input.getNumSamples());
        const auto span = up.span();
        const auto m = static_cast<int>(up.evenTaps.size()) - 1;

        for (size_t channel = 0; channel < input.getNumChannels(); ++channel)
        {
            const auto c = static_cast<int>(channel);
            const auto* x = input.getChannelPointer(channel);
            auto* line = upLine.getWritePointer(c);
            auto* out = buffer.getWritePointer(c);

            for (int i = 0; i < n; ++i)
                line[span + i] = 2 * x[i];

            symmetricSums(line, span, up.evenTaps, sums.data(), n);

            for (int i = 0; i < n; ++i)
            {
                out[2 * i] = sums[static_cast<size_t>(i)];
                out[2 * i + 1] = line[i + m + 1] * up.centreTap;
            }

            carryOver(line, n, span);
        }
    }

    void processDown(juce::dsp::AudioBlock<double>& output) noexcept
    {
        const auto n = static_cast<int>(output.getNumSamples());
        const auto span = down.span();
        const auto delay = centreDelay();

        for (size_t channel = 0; channel < output.getNumChannels(); ++channel)
        {
            const auto c = static_cast<int>(channel);
            const auto* in = buffer.getReadPointer(c);
            auto* even = evenLine.getWritePointer(c);
            auto* odd = oddLine.getWritePointer(c);
            auto* out = output.getChannelPointer(channel);

            for (int i = 0; i < n; ++i)
            {
                even[span + i] = in[2 * i];
                odd[delay + i] = in[2 * i + 1];
            }

            symmetricSums(even, span, down.evenTaps, sums.data(), n);

            for (int i = 0; i < n; ++i)
                out[i] = sums[static_cast<size_t>(i)] + odd[i] * down.centreTap;

            carryOver(even, n, span);
            carryOver(odd, n, delay);
        }
    }

private:
    // The odd phase meets the centre tap m + 1 samples late.
    int centreDelay() const noexcept { return static_cast<int>(down.evenTaps.size()); }

    int numChannels;
    HalfBandTaps up, down;
    juce::AudioBuffer<double> buffer;   // the stage's output going up, its input coming down
    juce::AudioBuffer<double> upLine;   // 2 x input, with the history the filter needs
    juce::AudioBuffer<double> evenLine; // even samples coming down, with history
    juce::AudioBuffer<double> oddLine;  // odd samples coming down, with history
    std::vector<double> sums;
    // How far blocks have used the output since the last reset.
    size_t outputUsed = 0;
};

HalfBandOversampler::HalfBandOversampler(size_t channels, size_t numStages)
    : numChannels(channels)
{
    jassert(numStages < 5 && channels > 0);

    // The designs of JUCE's maximum-quality stages: the first one steeper,
    // every later one (at a higher rate) 10 dB less deep.
    for (size_t n = 0; n < numStages; ++n)
    {
        const auto transitionUp = 0.10f * (n == 0 ? 0.5f : 1.0f);
        const auto transitionDown = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const auto decibelsUp = -90.0f + 10.0f * static_cast<float>(n);
        const auto decibelsDown = -75.0f + 10.0f * static_cast<float>(n);
        stages.push_back(std::make_unique<Stage>(channels, transitionUp, decibelsUp, transitionDown, decibelsDown));
    }

    // Each stage's latency counts at its own output rate.
    double order = 1.0;
    for (const auto& stage : stages)
    {
        order *= 2.0;
        latency += stage->getLatencyInSamples() / order;
    }
}

HalfBandOversampler::~HalfBandOversampler() = default;

void HalfBandOversampler::initProcessing(size_t maximumSamplesBeforeOversampling)
{
    auto samples = maximumSamplesBeforeOversampling;
    for (auto& stage : stages)
    {
        stage->initProcessing(samples);
        samples *= 2;
    }
    passThrough.setSize(static_cast<int>(numChannels), static_cast<int>(maximumSamplesBeforeOversampling), false, false,
                        true);
    isReady = true;
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
    passThrough.clear();
}

juce::dsp::AudioBlock<double>
HalfBandOversampler::processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept
{
    if (!isReady)
        return {};

    if (stages.empty())
    {
        auto block = juce::dsp::AudioBlock<double>(passThrough).getSubBlock(0, input.getNumSamples());
        block.getSubsetChannelBlock(0, input.getNumChannels()).copyFrom(input);
        return block;
    }

    auto numSamples = input.getNumSamples();
    stages.front()->processUp(input);
    numSamples *= 2;

    for (size_t s = 1; s < stages.size(); ++s)
    {
        stages[s]->processUp(stages[s - 1]->getProcessedSamples(numSamples));
        numSamples *= 2;
    }

    return stages.back()->getProcessedSamples(numSamples);
}

void HalfBandOversampler::processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept
{
    if (!isReady)
        return;

    if (stages.empty())
    {
        output.copyFrom(juce::dsp::AudioBlock<double>(passThrough).getSubBlock(0, output.getNumSamples()));
        return;
    }

    // Each stage comes down into the output buffer of the stage before it.
    auto numSamples = output.getNumSamples() << (stages.size() - 1);
    for (size_t s = stages.size() - 1; s > 0; --s)
    {
        auto block = stages[s - 1]->getProcessedSamples(numSamples);
        stages[s]->processDown(block);
        numSamples /= 2;
    }

    stages.front()->processDown(output);
}
} // namespace dsp
} // namespace afw
