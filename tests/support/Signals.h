#pragma once

// Signal generators and measurements shared by the DSP tests.
//
// Generators fill plain vectors or JUCE buffers; measurements take a pointer and a
// length so they work on vectors, buffer channels and block channels alike. All of
// them work in double internally, whatever the sample type.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace test
{
constexpr double twoPi = 6.283185307179586476925286766559;

// ---------------------------------------------------------------------------
// Generators

// amplitude * sin(2 pi f n / fs + phase), n = 0..numSamples-1.
template<typename T = double>
std::vector<T> makeSine(double frequency, double sampleRate, int numSamples, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<T> out(static_cast<size_t>(numSamples));
    const double increment = twoPi * frequency / sampleRate;
    for (int n = 0; n < numSamples; ++n)
        out[static_cast<size_t>(n)] = static_cast<T>(amplitude * std::sin(increment * n + phase));
    return out;
}

// Uniform white noise in [-amplitude, amplitude), reproducible for a given seed.
template<typename T = double>
std::vector<T> makeNoise(int numSamples, std::uint32_t seed = 1, double amplitude = 1.0)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> distribution(-amplitude, amplitude);
    std::vector<T> out(static_cast<size_t>(numSamples));
    for (auto& x : out)
        x = static_cast<T>(distribution(generator));
    return out;
}

// Pink noise (level falling 3 dB per octave) of roughly `amplitude` peak, reproducible for a given
// seed: white noise through Paul Kellet's refined filter, accurate within 0.05 dB above 9 Hz at
// 44.1 kHz.
template<typename T = double>
std::vector<T> makePinkNoise(int numSamples, std::uint32_t seed = 1, double amplitude = 1.0)
{
    const auto white = makeNoise<double>(numSamples, seed);
    std::vector<T> out(static_cast<size_t>(numSamples));
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (size_t n = 0; n < out.size(); ++n)
    {
        const auto w = white[n];
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        const auto pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362;
        b6 = w * 0.115926;
        out[n] = static_cast<T>(pink * 0.11 * amplitude);
    }
    return out;
}

// A single non-zero sample at `position`.
template<typename T = double>
std::vector<T> makeImpulse(int numSamples, int position = 0, double amplitude = 1.0)
{
    std::vector<T> out(static_cast<size_t>(numSamples), T(0));
    out[static_cast<size_t>(position)] = static_cast<T>(amplitude);
    return out;
}

// Copies `signal` into every channel of `buffer` (resized to fit).
template<typename T>
void fillAllChannels(juce::AudioBuffer<T>& buffer, int numChannels, const std::vector<T>& signal)
{
    buffer.setSize(numChannels, static_cast<int>(signal.size()), false, false, true);
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.copyFrom(ch, 0, signal.data(), static_cast<int>(signal.size()));
}

// Runs `processBlock(juce::dsp::AudioBlock<T>&)` over `buffer` in consecutive
// blocks of at most `blockSize` samples, as a host would.
template<typename T, typename Processor>
void processInBlocks(juce::AudioBuffer<T>& buffer, int blockSize, Processor&& processBlock)
{
    juce::dsp::AudioBlock<T> whole(buffer);
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const auto length = std::min(blockSize, buffer.getNumSamples() - start);
        auto block = whole.getSubBlock(static_cast<size_t>(start), static_cast<size_t>(length));
        processBlock(block);
    }
}

// ---------------------------------------------------------------------------
// Measurements

template<typename T>
double rms(const T* data, int numSamples)
{
    if (numSamples <= 0)
        return 0.0;
    double sum = 0.0;
    for (int n = 0; n < numSamples; ++n)
        sum += static_cast<double>(data[n]) * static_cast<double>(data[n]);
    return std::sqrt(sum / numSamples);
}

template<typename T>
double peak(const T* data, int numSamples)
{
    double result = 0.0;
    for (int n = 0; n < numSamples; ++n)
        result = std::max(result, std::abs(static_cast<double>(data[n])));
    return result;
}

// Frequency of a tone from its rising zero crossings (interpolated) inside
// [start, start + length). Reverse playback of a sine is a sine of the same
// frequency, so for a tape this reads the magnitude of its speed times the tone.
inline double zeroCrossingFrequency(const std::vector<double>& x, int start, int length, double sampleRate)
{
    double first = -1.0, last = -1.0;
    int count = 0;
    for (int n = start + 1; n < start + length; ++n)
    {
        const auto a = x[static_cast<size_t>(n - 1)];
        const auto b = x[static_cast<size_t>(n)];
        if (a < 0.0 && b >= 0.0)
        {
            const auto t = (n - 1) + a / (a - b);
            if (first < 0.0)
                first = t;
            last = t;
            ++count;
        }
    }
    return count > 1 ? (count - 1) * sampleRate / (last - first) : 0.0;
}

// Amplitude of the component at `frequency`, measured with a Hann-windowed single
// DFT bin (any frequency, not only bin centres). A sine of amplitude A reads A
// within a fraction of a percent when the excerpt holds a few dozen periods.
template<typename T>
double magnitudeAt(const T* data, int numSamples, double frequency, double sampleRate)
{
    const double increment = twoPi * frequency / sampleRate;
    double re = 0.0, im = 0.0, windowSum = 0.0;
    for (int n = 0; n < numSamples; ++n)
    {
        const double w = 0.5 - 0.5 * std::cos(twoPi * n / numSamples);
        const double x = w * static_cast<double>(data[n]);
        re += x * std::cos(increment * n);
        im -= x * std::sin(increment * n);
        windowSum += w;
    }
    return 2.0 * std::sqrt(re * re + im * im) / windowSum;
}

inline double toDecibels(double gain)
{
    return 20.0 * std::log10(gain);
}

// Gain in dB of a filter at `frequency`: sine through `process`, compared after the
// transient has died away. `process(std::vector<double>&)` works in place.
template<typename Process>
double measureGainDb(Process&& process, double frequency, double sampleRate, double seconds = 1.0)
{
    const int numSamples = static_cast<int>(seconds * sampleRate);
    auto signal = makeSine<double>(frequency, sampleRate, numSamples);
    process(signal);
    const int settled = numSamples / 2;
    return toDecibels(magnitudeAt(signal.data() + settled, numSamples - settled, frequency, sampleRate));
}

// True when no sample is NaN, infinite or denormal (non-zero below the smallest
// normal number).
template<typename T>
bool isCleanSignal(const T* data, int numSamples)
{
    for (int n = 0; n < numSamples; ++n)
    {
        const auto c = std::fpclassify(data[n]);
        if (c == FP_NAN || c == FP_INFINITE || c == FP_SUBNORMAL)
            return false;
    }
    return true;
}

template<typename T>
bool isCleanSignal(const juce::AudioBuffer<T>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        if (!isCleanSignal(buffer.getReadPointer(ch), buffer.getNumSamples()))
            return false;
    return true;
}

// True when both buffers hold exactly the same bits in every sample.
template<typename T>
bool isBitIdentical(const T* a, const T* b, int numSamples)
{
    return std::memcmp(a, b, sizeof(T) * static_cast<size_t>(numSamples)) == 0;
}

template<typename T>
bool isBitIdentical(const juce::AudioBuffer<T>& a, const juce::AudioBuffer<T>& b)
{
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return false;
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        if (!isBitIdentical(a.getReadPointer(ch), b.getReadPointer(ch), a.getNumSamples()))
            return false;
    return true;
}

// Common grids for parameterised DSP tests.
inline const std::vector<double>& testSampleRates()
{
    static const std::vector<double> rates{44100.0, 48000.0, 96000.0};
    return rates;
}

inline const std::vector<int>& testBlockSizes()
{
    static const std::vector<int> sizes{1, 64, 441, 512};
    return sizes;
}
} // namespace test
