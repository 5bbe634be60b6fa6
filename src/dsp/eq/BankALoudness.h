#pragma once

#include "dsp/eq/BankAHistory.h"

#include <array>
#include <complex>

namespace quorin::node_graph
{
// How much louder audio that went through one bank-A state (its nodes and the
// input gain) may be than audio through another, at the loudest of a set of
// probe frequencies from 20 Hz to 20 kHz: the bound a stage behind the tape
// keeps to when it cannot know which state the audio in hand went through.
// The last answers are kept, as the same pair is asked about block after block
// while a change is on its way. Nothing allocates.
class BankALoudness
{
public:
    void prepare(double sampleRate);

    // The largest factor |heard| / |now| over the probes, never below 1.
    double louderBy(const BankAState& heard, const BankAState& now) noexcept;

private:
    static constexpr size_t numProbes = 48;
    using Response = std::array<double, numProbes>;

    void magnitudes(const BankAState& state, Response& out) const noexcept;

    double sampleRate = 0.0;
    // e^{-jw} and e^{-2jw} of each probe.
    std::array<std::complex<double>, numProbes> delay1{}, delay2{};

    struct Answer
    {
        BankAState heard, now;
        double factor = 1.0;
        bool valid = false;
    };
    std::array<Answer, 2> answers;
    size_t nextAnswer = 0;
};
} // namespace quorin::node_graph
