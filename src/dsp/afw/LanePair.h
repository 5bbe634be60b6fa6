#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
    friend ScalarPair operator/(ScalarPair a, ScalarPair b) noexcept { return {a[0] / b[0], a[1] / b[1]}; }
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

// Lane by lane, whether a comparison of two pairs holds in both lanes: one test
// of the whole mask, where asking lane by lane takes a branch for each.
#if defined(__GNUC__) || defined(__clang__)
template<typename Mask>
bool bothLanes(Mask mask) noexcept
{
#if defined(__SSE2__)
    return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) == 3;
#else
    return mask[0] != 0 && mask[1] != 0;
#endif
}
#else
inline bool bothLanes(LaneMask mask) noexcept
{
    return mask.lanes[0] && mask.lanes[1];
}
#endif

// Lane by lane, std::abs, the sign bit cleared; and `magnitude` (sign bit
// clear) given the sign of `sign`, i.e. std::copysign: a mask on the whole pair.
#if defined(__GNUC__) || defined(__clang__)
using LaneBits = std::int64_t __attribute__((vector_size(16)));

inline DoublePair absLanes(DoublePair pair) noexcept
{
    constexpr auto allButSign = static_cast<std::int64_t>(~(std::uint64_t{1} << 63));
    return reinterpret_cast<DoublePair>(reinterpret_cast<LaneBits>(pair) & allButSign);
}

inline DoublePair withSignOf(DoublePair magnitude, DoublePair sign) noexcept
{
    constexpr auto signBit = static_cast<std::int64_t>(std::uint64_t{1} << 63);
    return reinterpret_cast<DoublePair>(reinterpret_cast<LaneBits>(magnitude) |
                                        (reinterpret_cast<LaneBits>(sign) & signBit));
}
#else
inline DoublePair absLanes(DoublePair pair) noexcept
{
    return {{std::abs(pair[0]), std::abs(pair[1])}};
}

inline DoublePair withSignOf(DoublePair magnitude, DoublePair sign) noexcept
{
    return {{std::copysign(magnitude[0], sign[0]), std::copysign(magnitude[1], sign[1])}};
}
#endif

// Lane by lane, the whole number toward zero, for lanes of magnitude below
// 2^31: the same as converting each to a 64-bit integer and back, but both
// lanes in one conversion each way.
inline DoublePair truncateLanes(DoublePair pair) noexcept
{
#if defined(__SSE2__)
    return _mm_cvtepi32_pd(_mm_cvttpd_epi32(pair));
#else
    return pairOf(static_cast<double>(static_cast<std::int64_t>(pair[0])),
                  static_cast<double>(static_cast<std::int64_t>(pair[1])));
#endif
}

// Lane by lane, `a > b ? a : b`: `b` where they compare equal or either is a
// NaN. One instruction with SSE2, where a choice by mask takes four.
inline DoublePair maxLanes(DoublePair a, DoublePair b) noexcept
{
#if defined(__SSE2__)
    return _mm_max_pd(a, b);
#else
    return selectLanes(a > b, a, b);
#endif
}

// A pair's lanes to two addresses, the second lane stored straight from the
// upper half of the register instead of moved down first.
inline void storeLanes(double* first, double* second, DoublePair pair) noexcept
{
#if defined(__SSE2__)
    _mm_storel_pd(first, pair);
    _mm_storeh_pd(second, pair);
#else
    *first = pair[0];
    *second = pair[1];
#endif
}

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
