#pragma once

#include <limits>

// out[i] = law(amounts[i]) over a run of a modulated amount, the law worked out
// again only where the amount changes. A side-chain amount stays put for runs
// of samples wherever its range holds it (at 0 or at 1) or its key rests,
// while the laws the modules follow are powers, roots and exponentials. The
// law must give the same value for the same amount every time.
template<typename Value, typename Law>
void applyLawByRuns(const float* amounts, Value* out, int numSamples, Law&& law) noexcept
{
    auto amount = std::numeric_limits<float>::quiet_NaN();
    Value value{};
    for (int i = 0; i < numSamples; ++i)
    {
        if (!(amounts[i] == amount))
        {
            amount = amounts[i];
            value = law(amount);
        }
        out[i] = value;
    }
}
