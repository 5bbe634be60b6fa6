#pragma once

#include "parameters/NodeGraphDescriptor.h"

#include <array>
#include <complex>
#include <cstddef>

namespace quorin::node_graph
{
// The magnitude of equaliser node designs at a fixed set of probe frequencies
// from 20 Hz to 20 kHz (or just below Nyquist), log-spaced: enough to compare
// two sets of nodes over the audible range without filtering any audio.
// Nothing allocates.
class ProbeResponse
{
public:
    static constexpr std::size_t numProbes = 48;
    using Magnitudes = std::array<double, numProbes>;
    using Decibels = std::array<double, numProbes>;

    void prepare(double sampleRate) noexcept;
    bool isPrepared() const noexcept { return sampleRate > 0.0; }
    double getSampleRate() const noexcept { return sampleRate; }

    // The probe frequencies in Hz, lowest first.
    const std::array<double, numProbes>& frequencies() const noexcept { return probeFrequencies; }
    // The same probes as SquaredResponse arguments.
    const std::array<double, numProbes>& phis() const noexcept { return probePhis; }

    // Multiplies `magnitudes` by the node's response (type, frequency in Hz,
    // quality, linear gain factor); a node with no design leaves them alone.
    void multiplyByNode(sFilterTypesEnum type, double frequency, double quality, double gainFactor,
                        Magnitudes& magnitudes) const noexcept;

    // Adds to `curve` the response in dB of a shelf or peak of `decibels`.
    void addDecibels(sFilterTypesEnum type, double frequency, double quality, double decibels,
                     Decibels& curve) const noexcept;

private:
    double sampleRate = 0.0;
    std::array<double, numProbes> probeFrequencies{};
    std::array<double, numProbes> probePhis{};
    // e^{-jw} and e^{-2jw} of each probe.
    std::array<std::complex<double>, numProbes> delay1{}, delay2{};
};
} // namespace quorin::node_graph
