#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/KeptAnswers.h"
#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/ProbeResponse.h"
#include "dsp/eq/SectionProduct.h"

#include <array>
#include <cstdint>

namespace quorin::node_graph
{
// The level audio may reach the output at when it went through the first bank
// and the input gain under other settings than the present ones: within the
// louder, at every probe frequency, of the setting it was recorded under and
// the present one, each as it sounds through the tape at the speed the audio
// plays at. The present controls act on audio still on its way at once (the
// pulls, the output gain, the tone tilt behind the tape), and a mix of the two
// settings could be louder than either: where it would be, the output gain
// gives way by as much.
//
// Besides the fixed probes, the centre of every shelf and peak compared is
// probed too, so a narrow peak between two fixed probes is seen at its top.
// The curves are power responses, products of each section's |H|^2. Each
// setting's curve is worked out once per step of the tape's speed (0.2 %) and
// kept while it stands: a recorded setting's by what it sounds like, so that
// history entries differing in the output gain alone share one, the present
// one until the present sounds different. What a host's automation costs so
// follows what it does to the sound. Audio thread only; nothing allocates.
class SettingsBound
{
public:
    // One node's answer in the second bank: its two sections, as emphases.
    struct Answer
    {
        Emphasis main;
        Emphasis leaving;

        bool operator==(const Answer& other) const noexcept { return main == other.main && leaving == other.leaving; }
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
    using Powers = std::array<double, ProbeResponse::numProbes>;

    // Everything a setting's curve depends on but the output gain, a factor
    // applied at the end: the first bank's low- and high-passes, every node's
    // sections once arrived, the input gain, the tone tilt, the pulls, and the
    // step of the speed it is heard at.
    struct SettingKey
    {
        Heard arrived{};
        std::array<NodeParameters, numNodes> passes{};
        double inputGain = 1.0;
        ToneSetting tone;
        Pulls pulls{};
        int speedStep = 0;

        bool operator==(const SettingKey& other) const noexcept;
        bool operator!=(const SettingKey& other) const noexcept { return !(*this == other); }
    };

    // A recorded setting, arrived, at one speed step: its first bank as heard,
    // and the rest of its sound (input gain, tone tilt, and the second bank's
    // answer with the pulls it was recorded under).
    struct RecordedCurve
    {
        SettingKey key;
        SectionProduct firstBank;
        SectionProduct rest;
        Powers firstBankPowers{};
        Powers powers{};
    };

    // The present setting at one speed step, the output gain left out.
    struct PresentCurve
    {
        int speedStep = 0;
        SectionProduct sections;
        Powers powers{};
    };

    // The second bank's answer without the gains around it: the runs of one
    // step mostly meet the same answer, so the last one is kept.
    struct AnsweredCurve
    {
        Answers answers{};
        SectionProduct sections;
        Powers powers{};
    };

    // The extra probes of one comparison, as SquaredResponse arguments.
    struct Centres
    {
        // For each node, the two sections the audio heard and the two it is
        // answered with, and the two of each of three settings it is held to.
        static constexpr std::size_t capacity = 5 * 2 * numNodes;
        std::array<double, capacity> frequencies{};
        std::array<double, capacity> phis{};
        std::size_t count = 0;
    };

    // Power levels of one comparison, at the fixed probes and at its centres.
    struct Levels
    {
        Powers atProbes{};
        std::array<double, Centres::capacity> atCentres{};
    };

    static SettingKey keyOf(const BankACourse& course, const Pulls& pulls, int speedStep) noexcept;
    static Pulls pullsOf(const BankACourse& course) noexcept;

    void addEmphasis(const Emphasis& section, SectionProduct& product) const noexcept;
    // The first bank's shelves and peaks as heard, and its low- and
    // high-passes as set, all played back at `speed`.
    void addFirstBank(const std::array<NodeParameters, numNodes>& settings, const Heard& heard, double speed,
                      SectionProduct& product) const noexcept;
    void addTone(const ToneSetting& tone, SectionProduct& product) const noexcept;
    void addCentres(const Emphasis& section, double speed, Centres& centres) const noexcept;

    const RecordedCurve& recordedCurve(const SettingKey& key, const BankACourse& course) const noexcept;
    const PresentCurve& presentCurve(int speedStep) const noexcept;
    const AnsweredCurve& answeredCurveOf(const Answers& answers) const noexcept;
    // Works a curve out for its key, in place of one given up.
    void workOut(RecordedCurve& curve, const SettingKey& key, const BankACourse& course) const noexcept;
    void workOut(PresentCurve& curve, int speedStep) const noexcept;

    // The lowest ratio of `louder` to `answered` over the probes and the first
    // `centres` centres, and the share of the output gain it leaves.
    static double lowestRatio(const Levels& louder, const Levels& comesOut, std::size_t centres) noexcept;
    static double shareOf(double lowestRatio) noexcept;
    // Whether `louder` leaves the output gain whole, so surely that any
    // louder level taken in besides would too.
    static bool leavesOutputWhole(const Levels& louder, const Levels& comesOut, std::size_t centres) noexcept;

    ProbeResponse probes;
    BankAState presentSettings;
    SettingKey presentKey;
    bool presentKnown = false;
    ToneSetting presentToneSetting;
    SectionProduct presentTone;
    Powers presentTonePowers{};

    // Curves kept while they stand: they depend on nothing but their keys.
    mutable KeptAnswers<RecordedCurve, 16> recordedCurves;
    mutable KeptAnswers<PresentCurve, 4> presentCurves;
    mutable KeptAnswers<AnsweredCurve, 1> answered;
    // The tangents of the sections' frequencies: every curve worked out at one
    // speed shares the frequencies of the nodes at that speed.
    mutable PrewarpCache prewarps;
};
} // namespace quorin::node_graph
