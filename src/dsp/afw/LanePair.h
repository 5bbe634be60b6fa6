#pragma once

#include <cstring>

namespace afw
{
namespace dsp
{
// Two values that arithmetic treats lane by lane: with GCC and Clang one
// vector register and one instruction per operation, elsewhere two scalars.
// Each lane gives exactly what the same scalar operations give (no fused or
// reordered arithmetic), so two independent channels can run as the lanes of
// one pair and still produce the bits they produce one by one. A scalar
// operand counts for both lanes.
#if defined(__GNUC__) || defined(__clang__)
using DoublePair = double __attribute__((vector_size(16)));
// Four single-precision lanes, of which a pair uses the first two; the others
// hold zeros and stay zero in every operation the filters here make.
using FloatPair = float __attribute__((vector_size(16)));
#else
template<typename T>
struct ScalarPair
{
    T lanes[2];

    T& operator[](int lane) noexcept { return lanes[lane]; }
    T operator[](int lane) const noexcept { return lanes[lane]; }

    friend ScalarPair operator+(ScalarPair a, ScalarPair b) noexcept { return {a[0] + b[0], a[1] + b[1]}; }
    friend ScalarPair operator-(ScalarPair a, ScalarPair b) noexcept { return {a[0] - b[0], a[1] - b[1]}; }
    friend ScalarPair operator*(ScalarPair a, ScalarPair b) noexcept { return {a[0] * b[0], a[1] * b[1]}; }
    friend ScalarPair operator+(ScalarPair a, T b) noexcept { return {a[0] + b, a[1] + b}; }
    friend ScalarPair operator-(ScalarPair a, T b) noexcept { return {a[0] - b, a[1] - b}; }
    friend ScalarPair operator*(ScalarPair a, T b) noexcept { return {a[0] * b, a[1] * b}; }
    friend ScalarPair operator+(T a, ScalarPair b) noexcept { return {a + b[0], a + b[1]}; }
    friend ScalarPair operator-(T a, ScalarPair b) noexcept { return {a - b[0], a - b[1]}; }
    friend ScalarPair operator*(T a, ScalarPair b) noexcept { return {a * b[0], a * b[1]}; }
    ScalarPair& operator+=(ScalarPair b) noexcept { return *this = *this + b; }
};

using DoublePair = ScalarPair<double>;
using FloatPair = ScalarPair<float>;

// Which lanes of two pairs a comparison holds for.
struct LaneMask
{
    bool lanes[2];

    friend LaneMask operator|(LaneMask a, LaneMask b) noexcept
    {
        return {{a.lanes[0] || b.lanes[0], a.lanes[1] || b.lanes[1]}};
    }
};

template<typename T, typename Compare>
LaneMask compareLanes(ScalarPair<T> a, ScalarPair<T> b, Compare compare) noexcept
{
    return {{compare(a[0], b[0]), compare(a[1], b[1])}};
}

template<typename T>
LaneMask operator<(ScalarPair<T> a, ScalarPair<T> b) noexcept
{
    return compareLanes(a, b, [](T x, T y) { return x < y; });
}
template<typename T>
LaneMask operator>(ScalarPair<T> a, ScalarPair<T> b) noexcept
{
    return compareLanes(a, b, [](T x, T y) { return x > y; });
}
template<typename T>
LaneMask operator>=(ScalarPair<T> a, ScalarPair<T> b) noexcept
{
    return compareLanes(a, b, [](T x, T y) { return x >= y; });
}
template<typename T>
LaneMask operator!=(ScalarPair<T> a, ScalarPair<T> b) noexcept
{
    return compareLanes(a, b, [](T x, T y) { return x != y; });
}
#endif

// Lane by lane, `whenTrue` where `mask` (a comparison of two pairs) holds and
// `whenFalse` elsewhere: a choice without a branch, which a noisy signal
// would make unpredictable.
template<typename Mask>
DoublePair selectLanes(Mask mask, DoublePair whenTrue, DoublePair whenFalse) noexcept
{
#if defined(__GNUC__) || defined(__clang__)
    return mask ? whenTrue : whenFalse;
#else
    return {{mask.lanes[0] ? whenTrue[0] : whenFalse[0], mask.lanes[1] ? whenTrue[1] : whenFalse[1]}};
#endif
}

inline DoublePair pairOf(double first, double second) noexcept
{
    return DoublePair{first, second};
}

inline FloatPair pairOf(float first, float second) noexcept
{
    return FloatPair{first, second};
}

// A pair of `pair`'s first lane in both lanes, of its second in both, and
// `pair` with its first lane replaced by `first`: lanes moved between
// registers, where taking a lane out as a scalar and putting it back may go
// through memory.
#if defined(__has_builtin)
#if __has_builtin(__builtin_shufflevector)
#define AFW_LANE_PAIR_SHUFFLES 1
#endif
#endif
#if defined(AFW_LANE_PAIR_SHUFFLES)
inline DoublePair firstInBoth(DoublePair pair) noexcept
{
    return __builtin_shufflevector(pair, pair, 0, 0);
}

inline DoublePair secondInBoth(DoublePair pair) noexcept
{
    return __builtin_shufflevector(pair, pair, 1, 1);
}

inline DoublePair withFirst(DoublePair pair, double first) noexcept
{
    const DoublePair firsts{first, first};
    return __builtin_shufflevector(firsts, pair, 0, 3);
}
#else
inline DoublePair firstInBoth(DoublePair pair) noexcept
{
    return pairOf(pair[0], pair[0]);
}

inline DoublePair secondInBoth(DoublePair pair) noexcept
{
    return pairOf(pair[1], pair[1]);
}

inline DoublePair withFirst(DoublePair pair, double first) noexcept
{
    return pairOf(first, pair[1]);
}
#endif
#undef AFW_LANE_PAIR_SHUFFLES

// Two consecutive doubles from any address.
inline DoublePair loadPair(const double* source) noexcept
{
    DoublePair pair;
    std::memcpy(&pair, source, sizeof pair);
    return pair;
}

// Two consecutive doubles to any address, as one store: a pair read back
// soon after is then taken from that store.
inline void storePair(double* destination, DoublePair pair) noexcept
{
    std::memcpy(destination, &pair, sizeof pair);
}
} // namespace dsp
} // namespace afw
