/*
 * Gathers the output one sample at a time into a 1024-sample frame, transforms each full frame in
 * place, folds its bin magnitudes into running averages and publishes a copy through the
 * three-slot exchange. The view's getters read the newest published copy and convert it to
 * decibels. prepare() derives the averaging weight from the frame rate, so the averaging time
 * stays the same at any sample rate.
 */
#include "plugin/DataSource.h"

#include <algorithm>
#include <cmath>

namespace quorin
{
const double DataSource::floorMagnitude = std::pow(10.0, floorDecibels / 20.0);

DataSource::DataSource()
{
    // 44100 Hz holds until a real preparation.
    prepare(sampleRate.load());
}

void DataSource::prepare(double newSampleRate)
{
    jassert(newSampleRate > 0.0);
    sampleRate.store(newSampleRate);

    const double framesPerSecond = newSampleRate / fftSize;
    // At 48000 Hz frames come 46.875 times a second, so the weight is 1 - exp(-4.605 / 46.875) ≈
    // 0.094, and after 46.875 frames about 1 % of a step remains.
    averagingCoefficient = 1.0 - std::exp(settlingExponent / (framesPerSecond * averagingTimeMs * 0.001));
}

void DataSource::pushSamples(const juce::AudioBuffer<float>& output) noexcept
{
    const int numChannels = output.getNumChannels();
    if (numChannels == 0)
        return;

    const float* left = output.getReadPointer(0);
    const float* right = numChannels > 1 ? output.getReadPointer(1) : nullptr;

    for (int i = 0; i < output.getNumSamples(); ++i)
    {
        // The larger signed value, not the larger magnitude: -0.9 loses to 0.1.
        const float sample = right != nullptr ? std::max(right[i], left[i]) : left[i];
        frame[static_cast<size_t>(writeIndex)] = static_cast<double>(sample);

        if (writeIndex < fftSize - 1)
        {
            ++writeIndex;
        }
        else
        {
            analyseFrame();
            writeIndex = 0;
        }
    }
}

void DataSource::analyseFrame() noexcept
{
    // Real parts land in `frame` and imaginary ones in `imaginary`; the next samples overwrite
    // `frame` from index 0.
    transform.process(frame.data(), imaginary.data(), AudioDev::FFT::Direction::forward);

    for (size_t k = 0; k < averages.size(); ++k)
    {
        const double magnitude = std::sqrt(frame[k] * frame[k] + imaginary[k] * imaginary[k]);

        // One frame of NaN or infinity in the output would otherwise stay in the
        // average for as long as the plug-in lives.
        if (std::isfinite(magnitude))
            averages[k] += (magnitude - averages[k]) * averagingCoefficient;
    }

    // The whole averages array is copied into the writer's slot before the hand-over.
    published.frameToWrite() = averages;
    published.publish();
}

int DataSource::getFFTSize(int)
{
    return fftSize;
}

int DataSource::getSamplerate(int)
{
    // Truncated to whole hertz.
    return static_cast<int>(sampleRate.load());
}

float DataSource::getMagnitudeInDecibel(int bin, int)
{
    jassert(bin >= 0 && bin < fftSize);
    // Outside a checking build, a bin out of range reads as the floor.
    if (bin < 0 || bin >= fftSize)
        return static_cast<float>(floorDecibels);

    return toDecibels(published.latestFrame()[static_cast<size_t>(bin)]);
}

float DataSource::toDecibels(double magnitude) noexcept
{
    // Anything below about 1.58e-5, zero included, reads as -96 dB instead of the logarithm going
    // to minus infinity.
    if (magnitude < floorMagnitude)
        return static_cast<float>(floorDecibels);
    return static_cast<float>(20.0 * std::log10(std::abs(magnitude)));
}
} // namespace quorin
