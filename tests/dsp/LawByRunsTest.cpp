/*
 * Checks that applyLawByRuns writes law(amount) for every sample while calling the law once per
 * run of equal neighbouring amounts. Results are compared bit for bit, and a sentinel after the
 * output catches writes past numSamples.
 */
#include "dsp/modules/LawByRuns.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Copies the double's bits so that infinities of either sign compare exactly.
std::uint64_t bitsOf(double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

struct LawCase
{
    const char* name;
    std::vector<float> amounts;
    // How often the law must be worked out: once per run of equal amounts.
    int runs;
};

TEST(LawByRuns, GivesTheLawOfEverySampleWorkingItOutOncePerRun)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    // The expected counts treat neighbouring NaNs as one run and 0.0 and -0.0 as different, which
    // plain == would get wrong both ways.
    const LawCase cases[] = {
        {"empty", {}, 0},
        {"one sample", {0.3f}, 1},
        {"held", {0.5f, 0.5f, 0.5f, 0.5f}, 1},
        {"every sample new", {0.1f, 0.2f, 0.3f, 0.4f}, 4},
        {"runs and a lone sample", {1.0f, 1.0f, 0.2f, 1.0f, 1.0f, 1.0f, 0.0f}, 4},
        {"back to an earlier value", {0.7f, 0.2f, 0.7f}, 3},
        // A law may tell the zeros apart (1 / x does): so must the runs.
        {"signed zeros", {0.0f, -0.0f, -0.0f, 0.0f}, 3},
        {"not a number", {nan, nan, 0.5f, nan}, 3},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        int calls = 0;
        const auto law = [&calls](float amount)
        {
            ++calls;
            // 1/x gives +inf for 0 and -inf for -0, so mixing up the zeros would show in the
            // output bits.
            return 1.0 / static_cast<double>(amount);
        };
        const auto numSamples = static_cast<int>(c.amounts.size());
        // One extra slot holding -123 catches any write past the last sample.
        std::vector<double> out(c.amounts.size() + 1, -123.0);
        applyLawByRuns(c.amounts.data(), out.data(), numSamples, law);

        EXPECT_EQ(calls, c.runs);
        for (size_t i = 0; i < c.amounts.size(); ++i)
            EXPECT_EQ(bitsOf(out[i]), bitsOf(1.0 / static_cast<double>(c.amounts[i]))) << "sample " << i;
        EXPECT_EQ(out.back(), -123.0) << "wrote past the run";
    }
}
} // namespace
