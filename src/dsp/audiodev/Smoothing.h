#pragma once

#include <cmath>

namespace AudioDev
{
namespace Smoothing
{
// ln(0.01): a one-pole smoother with this log fraction has 1 % of a step left
// after its smoothing time.
constexpr double onePercentLogFraction = -4.605;

// Share of the remaining distance a one-pole smoother covers per step so that
// exp(logFraction) of a step is left after timeMs at stepsPerSecond. A time of 0
// jumps at once.
inline double onePoleCoefficient(double timeMs, double stepsPerSecond,
                                 double logFraction = onePercentLogFraction) noexcept
{
    if (timeMs == 0.0)
        return 1.0;
    return 1.0 - std::exp(logFraction / (timeMs * 0.001 * stepsPerSecond));
}

// One-pole smoother of a control value; covers all but 1 % of a step in timeMs.
// Once its steps stop changing the value in floating point it snaps exactly onto
// the target.
template<typename T>
class SmootherGeneric
{
public:
    explicit SmootherGeneric(T smoothingTimeMs) noexcept
        : timeMs(smoothingTimeMs)
    {
        init(T(44100));
    }

    void init(T newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        coefficient = static_cast<T>(onePoleCoefficient(timeMs, sampleRate, logFraction));
        // The convergence test compares with the previous value; make sure it
        // cannot pass by accident on the first step.
        previous = current != T(0) ? -current : T(1);
    }

    T getNextValue(T target) noexcept
    {
        const T next = current + coefficient * (target - current);
        if (next == previous)
        {
            current = previous = target;
        }
        else
        {
            previous = current;
            current = next;
        }
        return current;
    }

    // Whether the value has come to rest on `target`: the next step towards it
    // gives the target itself, and so does every step after it (the target is
    // finite), each leaving the smoother as settleOn() leaves it.
    bool restsOn(T target) const noexcept
    {
        return std::isfinite(target) && std::isfinite(coefficient) &&
               current + coefficient * (target - current) == previous;
    }

    // Where any number of steps towards a target it rests on leaves the smoother.
    void settleOn(T target) noexcept { current = previous = target; }

    T getCurrentValue() const noexcept { return current; }
    T getCoefficient() const noexcept { return coefficient; }
    T getSampleRate() const noexcept { return sampleRate; }

private:
    T sampleRate = T(44100);
    T timeMs;
    T coefficient = T(1);
    T current = T(0);
    T previous = T(1);
    T logFraction = T(onePercentLogFraction);
};
} // namespace Smoothing
} // namespace AudioDev
