/*
 * Evaluates node designs at fixed log-spaced probes: prepare sets each probe's frequency,
 * squared-response argument and unit delays for a sample rate, then multiplyByNode and addDecibels
 * read them, doing nothing until prepare gets a positive rate.
 */
#include "dsp/eq/ProbeResponse.h"

#include "dsp/Decibels.h"
#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/eq/SectionProduct.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
void ProbeResponse::prepare(double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // A zero, negative or NaN rate leaves the probes as they were and isPrepared false.
    if (!(sampleRate > 0.0))
        return;

    const auto highest = std::min(20000.0, 0.45 * sampleRate);
    for (std::size_t k = 0; k < numProbes; ++k)
    {
        // Geometric steps from 20 Hz up to highest: at 44100 Hz, highest is 19845 Hz, and the last
        // probe lands exactly on it.
        const auto frequency = 20.0 * std::pow(highest / 20.0, static_cast<double>(k) / (numProbes - 1));
        probeFrequencies[k] = frequency;
        probePhis[k] = squaredResponseArgument(frequency, sampleRate);
        const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
        delay1[k] = std::polar(1.0, -w);
        delay2[k] = std::polar(1.0, -2.0 * w);
    }
}

void ProbeResponse::multiplyByNode(sFilterTypesEnum type, double frequency, double quality, double gainFactor,
                                   Magnitudes& magnitudes) const noexcept
{
    DirectFormCoefficients c;
    if (!isPrepared() || !designNodeFilter(type, sampleRate, frequency, quality, gainFactor, c))
        return;
    for (std::size_t k = 0; k < numProbes; ++k)
    {
        const auto numerator = c.b0 + c.b1 * delay1[k] + c.b2 * delay2[k];
        const auto denominator = 1.0 + c.a1 * delay1[k] + c.a2 * delay2[k];
        // |H(e^jw)| as numerator over denominator, the denominator floored so that a zero cannot
        // divide.
        magnitudes[k] *= std::abs(numerator) / std::max(std::abs(denominator), 1.0e-12);
    }
}

void ProbeResponse::addDecibels(sFilterTypesEnum type, double frequency, double quality, double decibels,
                                Decibels& curve) const noexcept
{
    if (decibels == 0.0 || !isShelfOrPeak(type))
        return;
    Magnitudes magnitudes;
    magnitudes.fill(1.0);
    multiplyByNode(type, frequency, quality, gainFactorOf(decibels), magnitudes);
    // Unit magnitudes leave only this node's response, and the 1e-15 floor stops a deep notch at
    // -300 dB.
    for (std::size_t k = 0; k < numProbes; ++k)
        curve[k] += 20.0 * std::log10(std::max(magnitudes[k], 1.0e-15));
}
} // namespace quorin::node_graph
