#pragma once

#include "dsp/afw/LinearDelayLine.h"
#include "dsp/afw/MultiLfo.h"
#include "dsp/origins/OriginLine.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace quorin
{
// One vibrato voice of the Detune stage: a short delay swept by a unipolar sine.
// Its depth glides over 0.3 s, and while it glides the LFO's rate follows it
// (rate x depth), so the wobble speeds up as it deepens. At rest with no depth
// the voice passes the signal through unchanged and its LFO restarts from zero.
template<typename SampleType>
class Vibrato
{
public:
    Vibrato() { lfo.setBipolar(false); }

    void prepare(const juce::dsp::ProcessSpec& spec)
    {
        depth.reset(static_cast<int>(std::floor(spec.sampleRate * (double)depthGlideSeconds)));
        sampleRate = spec.sampleRate;
        maxDelaySamples = static_cast<std::size_t>(spec.sampleRate * (double)0.001f * maxDelayMs);
        delayLine.setMaximumDelayInSamples(static_cast<int>(maxDelaySamples));
        delayLine.prepare({spec.sampleRate, spec.maximumBlockSize, 2});
        originLine.prepare(static_cast<int>(maxDelaySamples), 2);
        // Only channel 0 of the LFO is read, so it renders a single channel.
        lfo.prepare({spec.sampleRate, spec.maximumBlockSize, 1});
    }

    void setRate(SampleType hz) noexcept { rate = hz; }
    SampleType getRate() const noexcept { return rate; }
    void setDepthTarget(SampleType target) noexcept { depth.setTargetValue(target); }
    SampleType getDepth() const noexcept { return depth.getCurrentValue(); }

    // A block in place, and its origins with it when given (`origins` then
    // holds numSamples samples); `delays` receives the delay each sample was
    // read at. While the depth glides, the LFO's rate follows it sample by
    // sample (rate x depth), each value taken at the rate of its sample, so
    // that the wobble speeds up as it deepens the same way however the blocks
    // are cut. Once the depth rests it holds for the rest of the block, and so
    // does the LFO's rate. Both channels share every delay, so the audio and
    // its origins are read as pairs; the resting part reads both in one pass.
    void process(SampleType* left, SampleType* right, SampleType* delays, std::size_t numSamples,
                 SampleOrigins* origins = nullptr) noexcept
    {
        std::size_t i = 0;
        for (; i < numSamples && depth.isSmoothing(); ++i)
        {
            const auto currentDepth = depth.getNextValue();
            lfo.setRate(rate * currentDepth);
            const auto lfoValue = lfo.render(1).getSample(0, 0);
            delays[i] = delay(left[i], right[i], static_cast<SampleType>(maxDelaySamples) * lfoValue * currentDepth);
        }
        if (origins != nullptr && i > 0)
        {
            auto gliding = origins->piece(0, i);
            originLine.processStereo(gliding, delays);
        }

        const auto remaining = numSamples - i;
        const auto heldDepth = depth.getCurrentValue();
        if (heldDepth == SampleType(0))
        {
            passAtRest(left + i, right + i, remaining);
            std::fill(delays + i, delays + numSamples, SampleType(0));
            if (origins != nullptr)
                pushResting(origins->piece(i, remaining));
            return;
        }

        // Never negative and at most the longest delay, since the LFO is
        // unipolar and the depth at most 1.
        const auto* lfoValues = lfo.render(remaining).getChannelPointer(0);
        const auto depthInSamples = static_cast<SampleType>(maxDelaySamples);
        for (std::size_t j = 0; j < remaining; ++j)
            delays[i + j] = depthInSamples * lfoValues[j] * heldDepth;
        if (origins == nullptr)
        {
            delayLine.processStereo(left + i, right + i, delays + i, static_cast<int>(remaining));
            return;
        }
        auto resting = origins->piece(i, remaining);
        originLine.processStereoWith(delayLine, left + i, right + i, delays + i, static_cast<int>(remaining), resting);
    }

    // The origins of a run passAtRest() took in, taken in by the origin line
    // the same way: only the newest it holds.
    void pushResting(const SampleOrigins& origins) noexcept
    {
        const auto kept = std::min(origins.size(), samplesHeld());
        const auto newest = origins.piece(origins.size() - kept, kept);
        for (std::size_t channel = 0; channel < 2; ++channel)
            originLine.push(newest, channel);
    }

    // No depth and none on the way: the voice hands the signal on unchanged,
    // as a delay of 0 does, and its LFO waits at phase 0.
    bool isAtRest() const noexcept { return depth.getCurrentValue() == SampleType(0) && !depth.isSmoothing(); }

    // What process() does at rest, for a whole block: the signal passes, and
    // the line takes it in for when the depth returns. Only the newest samples
    // the line holds are taken in; it would overwrite anything older itself.
    void passAtRest(const SampleType* left, const SampleType* right, std::size_t numSamples) noexcept
    {
        const auto kept = std::min(numSamples, samplesHeld());
        const auto skipped = numSamples - kept;
        delayLine.pushStereo(left + skipped, right + skipped, static_cast<int>(kept));
        lfo.setPhase(SampleType(0));
    }

    // How many of the newest samples the voice's lines hold (the longest
    // delay and the sample itself); the origin line is made as long.
    std::size_t samplesHeld() const noexcept
    {
        return static_cast<std::size_t>(delayLine.getMaximumDelayInSamples()) + 1;
    }

    const afw::dsp::MultiLfo<SampleType>& getLfo() const noexcept { return lfo; }
    std::size_t getMaxDelaySamples() const noexcept { return maxDelaySamples; }
    static constexpr double longestDelaySeconds() noexcept { return 0.001 * maxDelayMs; }

    // The origins of the samples in the line, beside them.
    OriginLine originLine;

private:
    // Takes the sample pair into the line and replaces it by the pair
    // `samples` behind (0 = itself), interpolated linearly; returns the delay read.
    SampleType delay(SampleType& left, SampleType& right, SampleType samples) noexcept
    {
        const auto clamped = juce::jlimit(SampleType(0), static_cast<SampleType>(maxDelaySamples), samples);
        delayLine.processStereo(&left, &right, &clamped, 1);
        return clamped;
    }

    static constexpr float depthGlideSeconds = 0.3f;

    SampleType rate = SampleType(1);
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> depth;
    double sampleRate = -1.0;
    static constexpr double maxDelayMs = 2.0;
    std::size_t maxDelaySamples = 0;
    afw::dsp::LinearDelayLine<SampleType> delayLine;
    afw::dsp::MultiLfo<SampleType> lfo;
};

// The three vibrato voices behind the tape transport, run in series. Their
// depth is the vibrato range while the vibrato is active (the tape moves) and 0
// otherwise; the speed scales all three base rates together.
class DetuneVibrato
{
public:
    static constexpr std::size_t numVoices = 3;
    static constexpr std::array<double, numVoices> baseRates{2.4111, 3.7449, 5.5917};

    DetuneVibrato();

    void prepare(const juce::dsp::ProcessSpec& spec);

    // vibratoRange, 0..1; takes effect through calculateDepth().
    void setRange(float newRange) noexcept;
    // The longest delay of the three voices in series.
    static constexpr double longestDelaySeconds() noexcept
    {
        return static_cast<double>(numVoices) * Vibrato<double>::longestDelaySeconds();
    }

    // vibratoSpeed, 0..1: each voice runs at its base rate x 2^speed.
    void setSpeed(float speed) noexcept;
    void setActive(bool shouldBeActive) noexcept { active = shouldBeActive; }
    bool isActive() const noexcept { return active; }
    // Every voice without depth and none on the way: the signal passes unchanged.
    bool isAtRest() const noexcept
    {
        return std::all_of(voices.begin(), voices.end(), [](const auto& voice) { return voice.isAtRest(); });
    }

    // Sends each voice's depth towards range while active, towards 0 otherwise.
    void calculateDepth() noexcept;

    // Runs a run of samples through the three voices in turn, in place (two
    // channels), and the run's origins with it.
    void process(juce::dsp::AudioBlock<double> block, SampleOrigins* origins = nullptr) noexcept;

    const Vibrato<double>& getVoice(std::size_t index) const noexcept { return voices[index]; }

private:
    // The delays a voice read a run at, for its origin line.
    std::vector<double> delays;
    float range = 0.0f;
    bool active = false;
    std::array<Vibrato<double>, numVoices> voices;
};
} // namespace quorin
