#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace AudioDev
{
namespace Noise
{
// PCG32 (permuted congruential generator) cut to 31 bits, the range of the C
// library's rand() on this platform. A few integer operations per value, no
// shared state: each owner draws from its own sequence without locking and
// without disturbing anybody else's.
class Pcg32
{
public:
    static constexpr std::uint32_t maxValue31 = 2147483647u;

    // `stream` selects one of 2^63 distinct sequences; `seed` the start in it.
    Pcg32(std::uint64_t seed, std::uint64_t stream) noexcept
        : increment((stream << 1u) | 1u)
    {
        next32();
        state += seed;
        next32();
    }

    // Uniform over 0..maxValue31.
    std::uint32_t nextInt31() noexcept { return next32() >> 1u; }

private:
    std::uint32_t next32() noexcept
    {
        const auto old = state;
        state = old * 6364136223846793005ull + increment;
        const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
        const auto rotation = static_cast<std::uint32_t>(old >> 59u);
        return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
    }

    std::uint64_t state = 0;
    std::uint64_t increment;
};

// A source of noise samples. Not owned through this interface.
class Interface_Noise
{
public:
    virtual double generate() noexcept = 0;
    virtual void applyColoration(double& sample) noexcept = 0;

protected:
    ~Interface_Noise() = default;
};

// Uniform noise in -1..1, shaped by the derived class's coloration. Every
// object gets a sequence of its own: its stream comes from a process-wide
// counter (so no two objects of a process share one) and its start from the
// clock (so runs differ). Construction is lock-free; generating allocates
// nothing and takes no lock.
class Noise : public Interface_Noise
{
public:
    // Restarts the object on a fixed sequence, the same in every run: for tests,
    // which need to know the noise they measure.
    void reseed(std::uint64_t seed, std::uint64_t stream) noexcept { random = Pcg32(seed, stream); }

    double generate() noexcept override
    {
        double sample = nextUniform();
        applyColoration(sample);
        return sample;
    }

    void fill(double* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = generate();
    }

protected:
    Noise() noexcept
        : random(clockSeed(), nextStream())
    {
    }

    // The next uniform value in -1..1, before any coloration.
    double nextUniform() noexcept
    {
        return static_cast<double>(random.nextInt31()) / static_cast<double>(Pcg32::maxValue31) * 2.0 - 1.0;
    }

    ~Noise() = default;

private:
    static std::uint64_t nextStream() noexcept
    {
        static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
        static std::atomic<std::uint64_t> objectCount{0};
        return objectCount.fetch_add(1, std::memory_order_relaxed);
    }

    static std::uint64_t clockSeed() noexcept
    {
        const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
        // splitmix64 finaliser: nearby clock readings give unrelated seeds.
        auto z = static_cast<std::uint64_t>(ticks) + 0x9e3779b97f4a7c15ull;
        z = (z ^ (z >> 30u)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27u)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31u);
    }

    Pcg32 random;
};

// Flat-spectrum noise.
class White final : public Noise
{
public:
    void applyColoration(double& /* sample */) noexcept override {}

    // The uniform values themselves, without a virtual call per sample.
    void fill(double* destination, int numSamples) noexcept
    {
        for (int i = 0; i < numSamples; ++i)
            destination[i] = nextUniform();
    }
};
} // namespace Noise
} // namespace AudioDev
