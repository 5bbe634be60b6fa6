#pragma once

#include <limits>

namespace test
{
// Normalised values a careless host hands a parameter: no number at all, the infinities, and numbers
// outside 0..1.
struct BadHostValue
{
    const char* name;
    float normalised;
};

inline constexpr BadHostValue badHostValues[] = {{"NaN", std::numeric_limits<float>::quiet_NaN()},
                                                 {"+Inf", std::numeric_limits<float>::infinity()},
                                                 {"-Inf", -std::numeric_limits<float>::infinity()},
                                                 {"2", 2.0f},
                                                 {"-1", -1.0f}};
} // namespace test
