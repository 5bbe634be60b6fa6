#pragma once

#include <cstring>

namespace afw
{
namespace dsp
{
// Two doubles that arithmetic treats lane by lane: with GCC and Clang one
// vector register and one instruction per operation, elsewhere two scalars.
// Each lane gives exactly what the same scalar operations give (no fused or
// reordered arithmetic), so two independent channels can run as the lanes of
// one pair and still produce the bits they produce one by one. A scalar
// operand counts for both lanes.
#if defined(__GNUC__) || defined(__clang__)
using DoublePair = double __attribute__((vector_size(16)));
#else
struct DoublePair
{
    double lanes[2];

    double& operator[](int lane) noexcept { return lanes[lane]; }
    double operator[](int lane) const noexcept { return lanes[lane]; }

    friend DoublePair operator+(DoublePair a, DoublePair b) noexcept { return {a[0] + b[0], a[1] + b[1]}; }
    friend DoublePair operator-(DoublePair a, DoublePair b) noexcept { return {a[0] - b[0], a[1] - b[1]}; }
    friend DoublePair operator*(DoublePair a, DoublePair b) noexcept { return {a[0] * b[0], a[1] * b[1]}; }
    friend DoublePair operator+(DoublePair a, double b) noexcept { return {a[0] + b, a[1] + b}; }
    friend DoublePair operator-(DoublePair a, double b) noexcept { return {a[0] - b, a[1] - b}; }
    friend DoublePair operator*(DoublePair a, double b) noexcept { return {a[0] * b, a[1] * b}; }
    friend DoublePair operator+(double a, DoublePair b) noexcept { return {a + b[0], a + b[1]}; }
    friend DoublePair operator-(double a, DoublePair b) noexcept { return {a - b[0], a - b[1]}; }
    friend DoublePair operator*(double a, DoublePair b) noexcept { return {a * b[0], a * b[1]}; }
    DoublePair& operator+=(DoublePair b) noexcept { return *this = *this + b; }
};
#endif

inline DoublePair pairOf(double first, double second) noexcept
{
    return DoublePair{first, second};
}

// Two consecutive doubles from any address.
inline DoublePair loadPair(const double* source) noexcept
{
    DoublePair pair;
    std::memcpy(&pair, source, sizeof pair);
    return pair;
}
} // namespace dsp
} // namespace afw
