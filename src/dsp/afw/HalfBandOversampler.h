#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace afw
{
namespace dsp
{
// Oversampling by 2^numStages with half-band equiripple FIR stages: the
// stages, filters, latency and output of juce::dsp::Oversampling<double> built
// with filterHalfBandFIREquiripple at maximum quality and without
// integer-latency compensation, bit for bit, at a fraction of its cost.
//
// JUCE's stages shift their whole filter history by two places for every
// sample and add the taps one output at a time. Here each stage keeps its
// history in a line that only moves once per block and sums several
// consecutive outputs side by side; every output still adds the same products
// in the same order, so the results are the same numbers.
//
// With no stage the oversampler passes the signal through (a copy), as
// JUCE's pass-through stage does.
class HalfBandOversampler
{
public:
    HalfBandOversampler(size_t numChannels, size_t numStages);
    ~HalfBandOversampler();

    HalfBandOversampler(const HalfBandOversampler&) = delete;
    HalfBandOversampler& operator=(const HalfBandOversampler&) = delete;

    // Sizes every buffer for blocks of up to maximumSamplesBeforeOversampling
    // host samples (allocates) and empties the filters.
    void initProcessing(size_t maximumSamplesBeforeOversampling);

    // Empties every filter and buffer.
    void reset() noexcept;

    // The delay of going up and down again, in host samples (often fractional).
    double getLatencyInSamples() const noexcept { return latency; }

    size_t getOversamplingFactor() const noexcept { return size_t{1} << stages.size(); }

    // Upsamples the block (at most the prepared length, at most the prepared
    // channels) into the last stage's buffer and returns a view of it (all
    // prepared channels, as JUCE's oversampler does); before
    // initProcessing() an empty block, and processSamplesDown() does nothing.
    juce::dsp::AudioBlock<double> processSamplesUp(const juce::dsp::AudioBlock<const double>& input) noexcept;

    // Downsamples the oversampled block returned last (processed in place in
    // between) into `output`, which has the length and channels of that input.
    void processSamplesDown(juce::dsp::AudioBlock<double>& output) noexcept;

private:
    class Stage;

    size_t numChannels;
    std::vector<std::unique_ptr<Stage>> stages;
    juce::AudioBuffer<double> passThrough; // the signal when there are no stages
    double latency = 0.0;
    bool isReady = false;
};
} // namespace dsp
} // namespace afw
