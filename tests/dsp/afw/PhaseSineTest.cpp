#include "dsp/afw/PhaseSine.h"

#include <gtest/gtest.h>

#include <cmath>

// The LFOs' sine stands in for std::sin on their phases, [-pi, pi] and the
// single-precision pi they wrap at: within 1.2e-15 everywhere, exact at 0 and
// odd.
TEST(PhaseSine, IsTheLibrarySineWithin1e15)
{
    const double limit = static_cast<double>(3.1415927f);
    constexpr int steps = 2000000;
    for (int i = 0; i <= steps; ++i)
    {
        const double x = -limit + 2.0 * limit * i / steps;
        ASSERT_NEAR(afw::dsp::sineOfPhase(x), std::sin(x), 1.2e-15) << x;
        ASSERT_EQ(afw::dsp::sineOfPhase(-x), -afw::dsp::sineOfPhase(x)) << x;
    }
    EXPECT_EQ(afw::dsp::sineOfPhase(0.0), 0.0);
}
