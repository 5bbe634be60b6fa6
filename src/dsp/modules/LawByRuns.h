#pragma once

#include <cstdint>
#include <cstring>

// out[i] = law(amounts[i]) over a run of a modulated amount, the law worked out
// again only where the amount changes. A side-chain amount stays put for runs
// of samples wherever its range holds it (at 0 or at 1) or its key rests,
// while the laws the modules follow are powers, roots and exponentials. The
// law must give the same value for the same amount every time. Amounts count
// as the same by their bits, so that a law that tells the two zeros apart
// still gives each its own value.
template<typename Value, typename Law>
void applyLawByRuns(const float* amounts, Value* out, int numSamples, Law&& law) noexcept
{
    const auto bitsOf = [](float amount)
    {
        std::uint32_t bits;
        std::memcpy(&bits, &amount, sizeof bits);
        return bits;
    };

    if (numSamples <= 0)
        return;
    auto amountBits = bitsOf(amounts[0]);
    auto value = law(amounts[0]);
    for (int i = 0; i < numSamples; ++i)
    {
        if (const auto bits = bitsOf(amounts[i]); bits != amountBits)
        {
            amountBits = bits;
            value = law(amounts[i]);
        }
        out[i] = value;
    }
}
