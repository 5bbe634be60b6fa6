#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/ProbeResponse.h"

#include <array>

namespace quorin::node_graph
{
// The level audio may reach the output at when it went through the first bank
// and the input gain under other settings than the present ones: within the
// louder, at every probe frequency, of the setting it was recorded under and
// the present one. The present controls act on audio still on its way at
// once (the pulls, the output gain, the stages behind the tape), and a mix of
// the two settings could be louder than either: where it would be, the output
// gain gives way by as much. Audio recorded under the present setting is
// never held back. Nothing allocates.
class SettingsBound
{
public:
    // One node's answer in the second bank: its two sections, as emphases.
    struct Answer
    {
        Emphasis main;
        Emphasis leaving;
    };
    using Answers = std::array<Answer, numNodes>;
    using Heard = std::array<HeardNode, numNodes>;
    using Pulls = std::array<double, numNodes>;

    void prepare(double sampleRate) noexcept;

    // The present settings, the pulls asked for and the tone tilt.
    void setPresent(const BankAState& settings, const std::array<NodeCourse, numNodes>& nodes, const Pulls& pulls,
                    const ToneSetting& tone) noexcept;

    // The share of the present output gain (at most 1) for audio that went
    // through the input gain `heardInputGain` and `heard` (its nodes at that
    // moment) under the settings `recorded` with the pulls `recordedPulls` and
    // the tone `recordedTone`, which the second bank meets with `answers` and
    // the tone tilt as it now stands.
    double shareFor(const BankAState& recorded, double heardInputGain, const Heard& heard,
                    const Pulls& recordedPulls, const ToneSetting& recordedTone,
                    const Answers& answers) const noexcept;

private:
    using Curve = ProbeResponse::Decibels;

    void addFirstBank(const BankAState& settings, const Heard& heard, Curve& curve) const noexcept;
    void addInverse(const Emphasis& heard, double pull, Curve& curve) const noexcept;
    void addTone(const ToneSetting& tone, Curve& curve) const noexcept;

    ProbeResponse probes;
    Curve present{};
    Curve presentTone{};
    double presentOutputDecibels = 0.0;
};
} // namespace quorin::node_graph
