#pragma once

#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/ProbeResponse.h"

#include <array>
#include <cstddef>

namespace quorin::node_graph
{
// The power response at the probes of one shelf or peak whose gain alone
// changes, as designNodeFilter designs it in direct form. The designs are the
// bilinear transform prewarped at the node's frequency, so a probe at w lies
// at tan(w / 2) / tan(w0 / 2) on the analogue prototype's frequency axis:
// the shape's share of every probe is worked out once, and each gain then
// costs a few multiplications per probe, with no design and no sine, tangent
// or power. Nothing allocates.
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
    // `limit` times `tolerance`; stops at the first probe that does not.
    bool fitsUnder(double decibels, const Powers& limit, double tolerance) const noexcept;

    // The largest share of the gain `decibels` that fits under `limit` times
    // `tolerance`, found to 1/4096 by halving (taken as its lower end). A
    // peak's power grows with its gain at every probe, so the gain factor
    // each probe allows is worked out once and the halving compares with the
    // least of them; a shelf's probes are checked at every step, the one
    // that failed last first.
    double largestFittingShare(double decibels, const Powers& limit, double tolerance) const noexcept;

private:
    // fitsUnder, trying first the probe `failed` names and naming the one that failed.
    bool fitsUnder(double decibels, const Powers& limit, double tolerance, std::size_t& failed) const noexcept;

    // The largest gain factor of a peak that fits under the limit at every probe.
    double largestPeakGainFactor(const Powers& limit, double tolerance) const noexcept;

    // What a gain brings to every probe's power.
    struct Gain
    {
        double factor = 1.0;
        double overFactor = 1.0;
        double root = 1.0;
    };
    static Gain gainOf(double decibels) noexcept;
    double peakPower(std::size_t k, const Gain& gain) const noexcept;
    template<bool lowShelf>
    double shelfPower(std::size_t k, const Gain& gain) const noexcept;
    double powerAt(std::size_t k, const Gain& gain) const noexcept;
    void powersAt(const Gain& gain, Powers& out) const noexcept;

    sFilterTypesEnum type = sFilterTypesEnum::peak;
    bool flat = true;
    // Per probe: the prototype's squared frequency, that over the squared
    // quality, and (1 - the squared frequency)^2.
    Powers squared{};
    Powers overQuality{};
    Powers peakShare{};
};
} // namespace quorin::node_graph
