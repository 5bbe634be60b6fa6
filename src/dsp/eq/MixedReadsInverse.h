#pragma once

#include "dsp/eq/KeptAnswers.h"
#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/ProbeResponse.h"
#include "dsp/eq/ShelfPeakPowers.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace quorin::node_graph
{
// The second bank's answer for one node when its audio mixes reads that went
// through different settings of the first bank (a crossfade between the tape
// and the input, between the looper's heads, a module fading in): each read
// would need its own inverse, but the mix gets one. The answer cuts at least
// as much as every read's own inverse at every probe frequency, so that no
// read comes out louder than its setting lets it, while keeping as much of
// the inverses as that allows: the same inverse where they differ only in
// gain (the deepest of them), the two deepest cuts in series where the reads
// need cuts of different shapes (the deepest alone where it already cuts as
// much as every other read's), or the boost that fits under all of them,
// scaled down as far as it must be. Where one node's two sections cannot cut
// enough (more than two shapes of cut), the output gain makes up for it
// (SettingsBound). The error is so bounded by how far the reads' settings
// differ. The curves are compared as power responses at the probes, and the
// last few answers are kept: a mix that stays the same from one step to the
// next is answered once. Audio thread only; nothing allocates.
class MixedReadsInverse
{
public:
    static constexpr std::size_t maximumReads = 32;

    // The inverse sections the second bank runs (type, frequency, quality and
    // its own gain in dB).
    struct Choice
    {
        Emphasis first;
        Emphasis second;
    };

    void prepare(double sampleRate) noexcept;

    // The choice for reads whose own inverses are `inverses` (none for a read
    // that needs nothing), at most maximumReads of them.
    Choice choose(const Emphasis* inverses, std::size_t count) const noexcept;

private:
    using Powers = ShelfPeakPowers::Powers;

    Choice work(const Emphasis* inverses, std::size_t count) const noexcept;
    // The two deepest of the cuts among the reads `weighed`, in series, or
    // the deepest alone where it lies below every other.
    Choice seriesOfCuts(const Emphasis* inverses, std::size_t count,
                        const std::array<bool, maximumReads>& weighed) const noexcept;
    // The boost that fits best under every read's inverse, where no read needs a cut.
    Choice fittingBoost(const Emphasis* inverses, std::size_t count, const std::array<bool, maximumReads>& weighed,
                        bool needsNothing) const noexcept;
    // Sets the shape of read `read` and puts the powers of its inverse into `curve`.
    void curveOfRead(std::size_t read, const Emphasis& inverse, Powers& curve) const noexcept;

    // An answer kept, with the reads it answered.
    struct Kept
    {
        std::array<Emphasis, maximumReads> inverses;
        std::size_t count = 0;
        Choice choice;
    };

    ProbeResponse probes;
    // The shapes of the reads being weighed.
    mutable std::array<ShelfPeakPowers, maximumReads> shapes;
    mutable KeptAnswers<Kept, 8> kept;
};
} // namespace quorin::node_graph
