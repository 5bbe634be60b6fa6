#pragma once

#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/ProbeResponse.h"
#include "dsp/eq/SectionProduct.h"

#include <array>
#include <cstddef>
#include <limits>

namespace quorin::node_graph
{
// The power response at the probes of one shelf or peak whose gain alone
// changes, as designNodeFilter designs it: the shape's part (its prewarped
// frequency, a tangent) is worked out once, and each gain then costs a few
// multiplications and a division per probe, with no design and no sine,
// tangent or power (SquaredResponse::ofShelfOrPeak). Nothing allocates.
class ShelfPeakPowers
{
public:
    using Powers = std::array<double, ProbeResponse::numProbes>;

    // The section's type, frequency and quality (its gain is given to
    // powersAt); a section designNodeFilter would not design, or one at 0 dB,
    // is flat.
    void setShape(const Emphasis& section, const ProbeResponse& probes) noexcept;

    // The power at each probe with the section's gain in dB.
    void powersAt(double decibels, Powers& out) const noexcept;

    // Whether the power at every probe with the gain in dB stays at or under
    // `limit` times `tolerance`.
    bool fitsUnder(double decibels, const Powers& limit, double tolerance) const noexcept;

    // The largest share of the gain `decibels` that fits under `limit` times
    // `tolerance`, found to 1/4096 by halving (taken as its lower end). A
    // peak's power grows with its gain at every probe, so the gain factor
    // each probe allows is worked out once and the search compares with the
    // least of them, starting from the step that reaches it. A shelf whose
    // power grows with its gain too is searched a probe at a time; a steeper
    // one, or a cut, has its probes checked at every step of the halving,
    // the one that failed last first. Each finds what the halving would.
    double largestFittingShare(double decibels, const Powers& limit, double tolerance) const noexcept;

    // What the searches of one shape under one limit found so far: boosts of
    // up to `fitting` dB fit, boosts of `failing` dB and more do not. The
    // search takes a boost's power to grow with its gain, so searches for
    // reads of one shape but different gains share what each found.
    struct FitsFound
    {
        double fitting = 0.0;
        double failing = std::numeric_limits<double>::infinity();
        // The probe that failed last, most likely the one that limits the shape.
        std::size_t failedProbe = 0;
    };
    double largestFittingShare(double decibels, const Powers& limit, double tolerance, FitsFound& found) const noexcept;

private:
    // fitsUnder, trying first the probe `failed` names and naming the one that failed.
    bool fitsUnder(double decibels, const Powers& limit, double tolerance, std::size_t& failed) const noexcept;

    // The largest gain factor of a peak that fits under the limit at every probe.
    double largestPeakGainFactor(const Powers& limit, double tolerance) const noexcept;

    // Whether the power at every probe grows with the gain: a peak's, and a
    // shelf's no steeper than quality 1 / sqrt(2), past which shelves
    // overshoot.
    bool growsWithGain() const noexcept;

    // largestFittingShare's step (in 1/4096) for a boosting shelf that growsWithGain.
    int largestGrowingShelfStep(double decibels, const Powers& limit, double tolerance,
                                FitsFound& found) const noexcept;

    SquaredResponse responseAt(double decibels) const noexcept;

    sFilterTypesEnum type = sFilterTypesEnum::peak;
    bool flat = true;
    double prewarpedSquared = 1.0;
    // What prewarpedSquared was worked out for.
    double prewarpedFrequency = 0.0;
    double prewarpedSampleRate = 0.0;
    double quality = 1.0;
    Powers phis{};
};
} // namespace quorin::node_graph
