#pragma once

#include "dsp/modules/AttackReleaseFollower.h"

#include <cmath>
#include <cstdint>

// A soft bit-reduction stage. It does not output the quantised value: it measures
// how far quantising would move each sample (the ratio of the quantised to the
// true magnitude), follows that ratio with an instant rise and a set release, and
// applies it as a gain. Samples above the threshold are lifted slightly; a signal
// that stays below it (1/256) fades towards silence at the release speed.
class Bitcrusher
{
public:
    // Reduction in percent (0..30 in use): sets the processed share and the
    // quantisation step, 256 levels at 0 down to about 54 at 30.
    void setReduction(double reducePercent) noexcept
    {
        mix = std::sqrt(reducePercent / 100.0);
        levels = std::pow(2.0, (bits - (bits - 1.0) * reducePercent / 100.0) / 2.0);
    }

    void setReleaseMs(double milliseconds) noexcept
    {
        leftFollower.setReleaseMs(milliseconds);
        rightFollower.setReleaseMs(milliseconds);
    }

    void setSampleRate(double sampleRate) noexcept
    {
        leftFollower.setSampleRate(sampleRate);
        rightFollower.setSampleRate(sampleRate);
    }

    // One stereo sample in place, left first.
    void process(double& left, double& right) noexcept { process(&left, &right, 1); }

    // A run of stereo samples in place, sample by sample as above. The
    // followers and settings live in registers for the run.
    void process(double* left, double* right, int numSamples) noexcept
    {
        const Quantiser quantiser{mix, Step(1.0 / levels), threshold};
        auto leftState = leftFollower;
        auto rightState = rightFollower;

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = quantiser.crush(left[i], leftState);
            right[i] = quantiser.crush(right[i], rightState);
        }

        leftFollower = leftState;
        rightFollower = rightState;
    }

    void clearFollowers() noexcept
    {
        leftFollower.clear();
        rightFollower.clear();
    }

    void snapToZero() noexcept
    {
        leftFollower.snapToZero();
        rightFollower.snapToZero();
    }

    // A quantisation step split, once, into a high part of at most 26
    // significant bits and the rest, so that a whole number of steps below
    // 2^26 can be taken off a magnitude exactly (Dekker's product).
    struct Step
    {
        explicit Step(double step) noexcept
            : value(step)
        {
            constexpr double splitter = 134217729.0; // 2^27 + 1
            const double scaled = splitter * step;
            high = scaled - (scaled - step);
            low = step - high;
        }

        // magnitude - quotient x step, exact wherever it is the remainder
        // (then it is representable) or just below zero.
        double takeOff(double magnitude, double quotient) const noexcept
        {
            return (magnitude - quotient * high) - quotient * low;
        }

        double value;
        double high = 0.0;
        double low = 0.0;
    };

    // std::fmod(magnitude, step), the same number, for step > 0. The rounded
    // quotient is never below the true one and at most one above it, which the
    // sign of the remainder shows; the remainder itself then comes out exact.
    // fmod's own bit-by-bit loop cost more than the rest of the crusher.
    static double remainderOf(double magnitude, const Step& step) noexcept
    {
        constexpr double largestExactQuotient = 67108863.0; // 2^26 - 1
        auto quotient = magnitude / step.value;
        if (!(quotient < largestExactQuotient))
            return std::fmod(magnitude, step.value); // huge, infinite or not a number

        quotient = static_cast<double>(static_cast<std::int64_t>(quotient)); // the floor: not negative
        const auto remainder = step.takeOff(magnitude, quotient);
        return remainder < 0.0 ? step.takeOff(magnitude, quotient - 1.0) : remainder;
    }

    double getMix() const noexcept { return mix; }
    double getLevels() const noexcept { return levels; }
    double getReleaseCoefficient() const noexcept { return leftFollower.getReleaseCoefficient(); }

private:
    struct Quantiser
    {
        double mix;
        Step step;
        double threshold;

        double crush(double y, AttackReleaseFollower& follower) const noexcept
        {
            // Moves y away from zero to the next multiple of the step (a whole
            // step when it already is one); below the threshold it quantises to 0.
            double quantised = 0.0;
            const double magnitude = std::abs(y);
            if (magnitude >= threshold)
            {
                const double remainder = remainderOf(magnitude, step);
                quantised = y >= 0.0 ? y - remainder + step.value : y + remainder - step.value;
            }

            const double ratio = y != 0.0 ? std::abs(quantised / y) : 1.0;
            const double gain = follower.processSample(ratio);
            return (1.0 - mix) * y + mix * gain * y;
        }
    };

    double mix = 1.0;
    double bits = 16.0;
    double levels = 256.0;
    double threshold = 1.0 / 256.0;
    AttackReleaseFollower leftFollower{0.0, 0.0};
    AttackReleaseFollower rightFollower{0.0, 0.0};
};
