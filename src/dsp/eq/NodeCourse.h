#pragma once

#include "dsp/eq/EqNodeRules.h"
#include "parameters/NodeGraphDescriptor.h"

#include <cstdint>

namespace quorin::node_graph
{
// One value of a node on its way: where it stood as a block began, where it
// is heading, and the samples it still takes. Its samples follow the equaliser
// filter's glide: the first sample of the block already takes one step.
struct GlideCourse
{
    float from = 0.0f;
    float to = 0.0f;
    std::int32_t steps = 0;

    // The value the filter used `samplesSince` samples after the block began
    // (fractional for audio read between two samples).
    double at(double samplesSince) const noexcept;
    // Samples until the value has arrived.
    std::int32_t arrivesAfter() const noexcept { return steps; }
    static GlideCourse resting(double value) noexcept;
};

// The shelf or peak one section of a node applied to a sample, as the second
// bank must undo it: 0 dB (or a type that is no shelf or peak) is nothing.
struct Emphasis
{
    sFilterTypesEnum type = sFilterTypesEnum::peak;
    double frequency = 1000.0;
    double quality = 1.0;
    double decibels = 0.0;

    // Asked for every read of every run: kept inline.
    bool isNone() const noexcept { return !isShelfOrPeak(type) || decibels == 0.0; }
    bool operator==(const Emphasis& other) const noexcept
    {
        return type == other.type && frequency == other.frequency && quality == other.quality &&
               decibels == other.decibels;
    }
    bool operator!=(const Emphasis& other) const noexcept { return !(*this == other); }
};

// What one node of the first bank did to a sample: its own design and, while
// it trades one shelf or peak for another, the design leaving in series.
struct HeardNode
{
    Emphasis main;
    Emphasis leaving;

    bool operator==(const HeardNode& other) const noexcept { return main == other.main && leaving == other.leaving; }
    bool operator!=(const HeardNode& other) const noexcept { return !(*this == other); }
};

// What the audio heard, as it sounds played back at `speed`: a tape played
// slower or faster moves every frequency with it.
inline Emphasis scaled(Emphasis heard, double speed) noexcept
{
    heard.frequency *= speed;
    return heard;
}

inline HeardNode scaled(const HeardNode& heard, double speed) noexcept
{
    return {scaled(heard.main, speed), scaled(heard.leaving, speed)};
}

// Samples far enough into any course for every value in it, the pulls' too,
// to have arrived.
constexpr double settledSince = 1.0e18;

// How one node of the first bank treats the audio from the first sample of a
// block on, for as long as nothing new is asked of it: every glide, fade and
// trade under way, in the units the filter glides them. The second bank reads
// from it the emphasis each sample went through, however long after the block
// and in whatever order the tape plays the audio back.
struct NodeCourse
{
    // The node's own section; `emphasis` is false while it applies no shelf
    // or peak (switched off, a low- or high-pass, or about to fade one in).
    sFilterTypesEnum type = sFilterTypesEnum::peak;
    bool emphasis = false;
    // The frequency in Hz (gliding in octaves), the quality, and the gain in dB.
    GlideCourse frequency;
    GlideCourse quality;
    GlideCourse gain;

    // A fade-out that hands over, once every value has arrived
    // (`fadeOutSteps` samples on), to a new design fading in from 0 dB over
    // `fadeInSteps` samples.
    bool fadesInNext = false;
    std::int32_t fadeOutSteps = 0;
    std::int32_t fadeInSteps = 0;
    sFilterTypesEnum nextType = sFilterTypesEnum::peak;
    float nextFrequency = 0.0f;
    float nextQuality = 0.0f;
    float nextDecibels = 0.0f;

    // A shelf or peak leaving in series, frozen but for its gain in dB.
    bool leaving = false;
    sFilterTypesEnum leavingType = sFilterTypesEnum::peak;
    float leavingFrequency = 0.0f;
    float leavingQuality = 0.0f;
    GlideCourse leavingDecibels;

    // What the node did to the sample `samplesSince` samples after the block began.
    HeardNode at(double samplesSince) const noexcept;
    // Whether the node's own section ran on that sample, if at 0 dB too: a
    // glide that passes 0 dB moves the section's states all the same.
    bool runsMainAt(double samplesSince) const noexcept;

    // Samples after which the node no longer moves.
    std::int32_t settlesAfter() const noexcept;

    // A node at rest with a shelf or peak of these values, or with nothing.
    static NodeCourse restingAt(sFilterTypesEnum type, double frequency, double quality, double decibels) noexcept;
    static NodeCourse none() noexcept { return {}; }

    // The course of a node that its bank crossfades over `steps` samples from
    // the whole chain as it stood (the node at `before`) to the chain as it
    // now is (the node resting at `after`): the old emphasis leaves and the
    // new one arrives along the same fade.
    static NodeCourse crossfading(const HeardNode& before, const Emphasis& after, std::int32_t steps) noexcept;

    bool operator==(const NodeCourse& other) const noexcept;
    bool operator!=(const NodeCourse& other) const noexcept { return !(*this == other); }

private:
    // The sample of a fade-out whose step hands over to the design fading in.
    double handOverSample() const noexcept;
};
} // namespace quorin::node_graph
