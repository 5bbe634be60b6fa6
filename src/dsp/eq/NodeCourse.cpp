/*
 * Traces one node's design sample by sample from a course: frequency, quality and gain glide over
 * a count of steps, an old design may fade to 0 dB beside the new one, and a next design may take
 * over once a fade-out ends. at() gives the design heard `samplesSince` samples into the course,
 * and runsMainAt() and settlesAfter() answer from the same timing rules. restingAt() and
 * crossfading() build the courses; crossfading() starts from the design heard at the moment of
 * change.
 */
#include "dsp/eq/NodeCourse.h"

#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// The share of a glide of `steps` samples covered at `samplesSince`: the
// filter takes a step before it designs a sample, so the first sample of the
// block is one step on.
double shareAt(double samplesSince, std::int32_t steps) noexcept
{
    // No glide (a resting course has 0 steps) is always complete.
    if (steps <= 0)
        return 1.0;
    // For example, 4 steps give 0.25 at sample 0 and reach 1.0 at sample 3, so the last sample of
    // the glide is already at its target.
    return std::clamp((samplesSince + 1.0) / static_cast<double>(steps), 0.0, 1.0);
}

double frequencyAt(const GlideCourse& course, double samplesSince) noexcept
{
    // Frequencies glide in octaves.
    const auto share = shareAt(samplesSince, course.steps);
    // A non-positive end has no logarithm, so such a glide holds its start until it completes.
    if (share >= 1.0 || course.from <= 0.0f || course.to <= 0.0f)
        return share >= 1.0 ? course.to : course.from;
    const auto from = std::log(static_cast<double>(course.from));
    // A glide of the other values alone: the same value as below, with one logarithm less.
    if (course.from == course.to)
        return std::exp(from);
    const auto to = std::log(static_cast<double>(course.to));
    // Example: 100 Hz to 400 Hz at share 0.5 gives 200 Hz, halfway in octaves.
    return std::exp(from + share * (to - from));
}
} // namespace

double GlideCourse::at(double samplesSince) const noexcept
{
    const auto share = shareAt(samplesSince, steps);
    // A finished glide returns `to` itself, with no rounding from the linear blend.
    return share >= 1.0 ? static_cast<double>(to)
                        : static_cast<double>(from) + share * (static_cast<double>(to) - static_cast<double>(from));
}

GlideCourse GlideCourse::resting(double value) noexcept
{
    const auto single = static_cast<float>(value);
    // With 0 steps, shareAt() gives 1 at every sample, so the value never moves.
    return {single, single, 0};
}

HeardNode NodeCourse::at(double samplesSince) const noexcept
{
    // Both designs start at 0 dB, so a part that does not sound here adds nothing.
    HeardNode heard;
    heard.main.decibels = 0.0;
    heard.leaving.decibels = 0.0;

    // The leaving design drops out at the sample its gain arrives at 0 dB.
    if (leaving && samplesSince + 1.0 < static_cast<double>(leavingDecibels.steps))
        heard.leaving = {leavingType, leavingFrequency, leavingQuality, leavingDecibels.at(samplesSince)};

    // A design waiting to fade in replaces the main one from the hand-over on, whatever `emphasis`
    // says.
    if (fadesInNext)
    {
        // The fade-out ends at the sample whose step brings the last value
        // home; that sample already runs the new design, at 0 dB.
        const auto handOver = handOverSample();
        if (samplesSince >= handOver)
        {
            // Example: with 4 fade-out steps, hand-over is sample 3; with 8 fade-in steps, sample
            // 7 runs the next design at half its gain.
            const auto fadedIn = fadeInSteps > 0 ? std::min(1.0, (samplesSince - handOver) / fadeInSteps) : 1.0;
            heard.main = {nextType, nextFrequency, nextQuality, fadedIn * static_cast<double>(nextDecibels)};
            return heard;
        }
    }

    if (emphasis)
        heard.main = {type, frequencyAt(frequency, samplesSince), quality.at(samplesSince), gain.at(samplesSince)};
    return heard;
}

bool NodeCourse::runsMainAt(double samplesSince) const noexcept
{
    // Must agree with the conditions under which at() fills `main`.
    return emphasis || (fadesInNext && samplesSince >= handOverSample());
}

double NodeCourse::handOverSample() const noexcept
{
    // A fade-out of 0 or 1 steps hands over at sample 0.
    return static_cast<double>(std::max<std::int32_t>(fadeOutSteps, 1) - 1);
}

std::int32_t NodeCourse::settlesAfter() const noexcept
{
    auto settles = std::max({frequency.steps, quality.steps, gain.steps});
    if (leaving)
        settles = std::max(settles, leavingDecibels.steps);
    if (fadesInNext)
        settles = std::max(settles, std::max<std::int32_t>(fadeOutSteps, 1) + fadeInSteps);
    return settles;
}

NodeCourse NodeCourse::restingAt(sFilterTypesEnum type, double frequency, double quality, double decibels) noexcept
{
    NodeCourse course;
    course.type = type;
    // Only a shelf or a peak with gain is an emphasis; any other type or 0 dB is left out.
    course.emphasis = isShelfOrPeak(type) && decibels != 0.0;
    course.frequency = GlideCourse::resting(frequency);
    course.quality = GlideCourse::resting(quality);
    course.gain = GlideCourse::resting(decibels);
    return course;
}

NodeCourse NodeCourse::crossfading(const HeardNode& before, const Emphasis& after, std::int32_t steps) noexcept
{
    const auto& old = before.main;
    const auto same = old.type == after.type && old.frequency == after.frequency && old.quality == after.quality;
    // A change of gain alone, or a design appearing from none, glides the gain in place, with no
    // leaving design.
    if (same || old.isNone())
    {
        auto course = restingAt(after.type, after.frequency, after.quality, after.decibels);
        if (!same && !after.isNone())
            course.gain = {0.0f, static_cast<float>(after.decibels), steps};
        else if (same)
            course.gain = {static_cast<float>(old.decibels), static_cast<float>(after.decibels), steps};
        return course;
    }

    // Different shapes: the new design rises from 0 dB while the old one falls to 0 dB over the
    // same steps.
    auto course = after.isNone() ? none() : restingAt(after.type, after.frequency, after.quality, after.decibels);
    if (!after.isNone())
        course.gain = {0.0f, static_cast<float>(after.decibels), steps};
    course.leaving = true;
    course.leavingType = old.type;
    course.leavingFrequency = static_cast<float>(old.frequency);
    course.leavingQuality = static_cast<float>(old.quality);
    course.leavingDecibels = {static_cast<float>(old.decibels), 0.0f, steps};
    return course;
}

bool NodeCourse::operator==(const NodeCourse& other) const noexcept
{
    const auto sameGlide = [](const GlideCourse& a, const GlideCourse& b)
    { return a.from == b.from && a.to == b.to && a.steps == b.steps; };
    // Floats are compared exactly, so only identical courses count as equal.
    return type == other.type && emphasis == other.emphasis && sameGlide(frequency, other.frequency) &&
           sameGlide(quality, other.quality) && sameGlide(gain, other.gain) && fadesInNext == other.fadesInNext &&
           fadeOutSteps == other.fadeOutSteps && fadeInSteps == other.fadeInSteps && nextType == other.nextType &&
           nextFrequency == other.nextFrequency && nextQuality == other.nextQuality &&
           nextDecibels == other.nextDecibels && leaving == other.leaving && leavingType == other.leavingType &&
           leavingFrequency == other.leavingFrequency && leavingQuality == other.leavingQuality &&
           sameGlide(leavingDecibels, other.leavingDecibels);
}
} // namespace quorin::node_graph
