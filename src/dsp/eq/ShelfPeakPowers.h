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
    // each probe allows is worked out once and the halving compares with the
    // least of them; a shelf's probes are checked at every step, the one
    // that failed last first.
    double largestFittingShare(double decibels, const Powers& limit, double tolerance) const noexcept;

    // What the searches of one shape under one limit found so far: boosts of
    // up to `fitting` dB fit, boosts of `failing` dB and more do not. The
    // search takes a boost's power to grow with its gain, so searches for
    // reads of one shape but different gains share what each found.
    struct FitsFound
    {
        double fitting = 0.0;
        double failing = std::numeric_limits<double>::infinity();
    };
    double largestFittingShare(double decibels, const Powers& limit, double tolerance, FitsFound& found) const noexcept;

private:
    // fitsUnder, trying first the probe `failed` names and naming the one that failed.
    bool fitsUnder(double decibels, const Powers& limit, double tolerance, std::size_t& failed) const noexcept;

    // The largest gain factor of a peak that fits under the limit at every probe.
    double largestPeakGainFactor(const Powers& limit, double tolerance) const noexcept;

    SquaredResponse responseAt(double decibels) const noexcept;

    sFilterTypesEnum type = sFilterTypesEnum::peak;
    bool flat = true;
    double prewarpedSquared = 1.0;
    double quality = 1.0;
    Powers phis{};
    // A peak's numerator and denominator at each probe are
    // shape + gainFactor * damping and shape + damping / gainFactor.
    Powers peakShape{};
    Powers peakDamping{};
};
} // namespace quorin::node_graph
