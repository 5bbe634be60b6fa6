/*
 * Estimates how much louder a past bank A setting sounded than the current one by comparing
 * magnitude responses at fixed probe frequencies. prepare places the probes and clears a small
 * cache of answers. magnitudes multiplies the input gain by each active node's response. louderBy
 * takes the largest heard-to-now ratio and remembers recent pairs.
 */
#include "dsp/eq/BankALoudness.h"

#include "dsp/eq/EqNodeDesign.h"
#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
void BankALoudness::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    const auto highest = std::min(20000.0, 0.45 * sampleRate);
    for (size_t k = 0; k < numProbes; ++k)
    {
        // Probes are spaced logarithmically from 20 Hz up to the lower of 20 kHz and 0.45 of the
        // rate, for example 19845 Hz at 44100.
        const auto frequency = 20.0 * std::pow(highest / 20.0, static_cast<double>(k) / (numProbes - 1));
        const auto w = 2.0 * juce::MathConstants<double>::pi * frequency / sampleRate;
        delay1[k] = std::polar(1.0, -w);
        delay2[k] = std::polar(1.0, -2.0 * w);
    }
    // Cached factors were computed at the old rate.
    for (auto& answer : answers)
        answer.valid = false;
}

void BankALoudness::magnitudes(const BankAState& state, Response& out) const noexcept
{
    out.fill(state.inputGain);
    for (const auto& node : state.nodes)
    {
        DirectFormCoefficients c;
        // Bypassed nodes, and nodes whose design fails, leave the response as it is.
        if (node.bypass || !designNodeFilter(static_cast<sFilterTypesEnum>(node.type), sampleRate, node.frequency,
                                             node.quality, gainFactorOf(node.gain), c))
            continue;
        for (size_t k = 0; k < numProbes; ++k)
        {
            const auto numerator = c.b0 + c.b1 * delay1[k] + c.b2 * delay2[k];
            const auto denominator = 1.0 + c.a1 * delay1[k] + c.a2 * delay2[k];
            // The floor keeps a vanishing denominator from dividing by zero.
            out[k] *= std::abs(numerator) / std::max(std::abs(denominator), 1.0e-12);
        }
    }
}

double BankALoudness::louderBy(const BankAState& heard, const BankAState& now) noexcept
{
    if (!(sampleRate > 0.0))
        return 1.0;

    for (const auto& answer : answers)
        if (answer.valid && answer.heard == heard && answer.now == now)
            return answer.factor;

    Response heardResponse, nowResponse;
    magnitudes(heard, heardResponse);
    magnitudes(now, nowResponse);
    auto factor = 1.0;
    for (size_t k = 0; k < numProbes; ++k)
        factor = std::max(factor, heardResponse[k] / std::max(nowResponse[k], 1.0e-9));

    // Cached answers are replaced in turn, oldest first.
    auto& answer = answers[nextAnswer];
    nextAnswer = (nextAnswer + 1) % answers.size();
    answer = {heard, now, factor, true};
    return factor;
}
} // namespace quorin::node_graph
