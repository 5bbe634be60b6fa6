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
// the present one, each as it sounds through the tape at the speed the audio
// plays at. The present controls act on audio still on its way at once (the
// pulls, the output gain, the tone tilt behind the tape), and a mix of the two
// settings could be louder than either: where it would be, the output gain
// gives way by as much. Nothing allocates.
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

    // What a stretch of audio went through: the first bank's nodes at that
    // moment (played back at `speed`), the input gain on its way, and the
    // settings and pulls it was recorded under; while the bank glided there,
    // also the settings it glided from.
    struct Recorded
    {
        const BankACourse* course = nullptr;
        const BankACourse* before = nullptr;
        Heard heard;
        double inputGain = 1.0;
        Pulls pulls{};
        double speed = 1.0;
    };

    void prepare(double sampleRate) noexcept;

    // The present settings, the pulls asked for and the tone tilt.
    void setPresent(const BankACourse& now, const Pulls& pulls) noexcept;

    // The share of the present output gain (at most 1) for audio recorded as
    // `recorded`, which the second bank meets with `answers` (designed for its
    // speed) and the tone tilt as it now stands.
    double shareFor(const Recorded& recorded, const Answers& answers) const noexcept;

private:
    using Curve = ProbeResponse::Decibels;

    // The first bank's shelves and peaks as heard, and its low- and
    // high-passes as set, all played back at `speed`.
    void addFirstBank(const BankAState& settings, const Heard& heard, double speed, Curve& curve) const noexcept;
    void addInverse(const Emphasis& heard, double pull, Curve& curve) const noexcept;
    void addTone(const ToneSetting& tone, Curve& curve) const noexcept;
    // The present setting through the tape at `speed`, the output gain left out.
    void presentAt(double speed, Curve& curve) const noexcept;
    // A recorded setting, arrived, as it sounded through the tape at `speed`
    // with its own output gain.
    void recordedAt(const BankACourse& course, double speed, Curve& curve) const noexcept;

    ProbeResponse probes;
    BankAState presentSettings;
    Heard presentHeard;
    Pulls presentPulls{};
    Curve presentTone{};
    // The present setting at the speed it was recorded at.
    Curve presentAsRecorded{};
};
} // namespace quorin::node_graph
