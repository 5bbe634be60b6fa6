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
        const Quantiser quantiser{mix, 1.0 / levels, threshold};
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

    void snapToZero() noexcept
    {
        leftFollower.snapToZero();
        rightFollower.snapToZero();
    }

    // std::fmod(magnitude, step), the same number, for step > 0. The remainder
    // of a division is always representable, so once the quotient is right the
    // fused multiply-add gives it exactly; the quotient from the rounded
    // division can only be one off, which the sign of the remainder shows.
    // fmod's own bit-by-bit loop cost more than the rest of the crusher.
    static double remainderOf(double magnitude, double step) noexcept
    {
        constexpr double largestExactQuotient = 4503599627370496.0; // 2^52
        auto quotient = magnitude / step;
        if (!(quotient < largestExactQuotient))
            return std::fmod(magnitude, step); // huge, infinite or not a number

        quotient = static_cast<double>(static_cast<std::int64_t>(quotient)); // the floor: not negative
        auto remainder = std::fma(-quotient, step, magnitude);
        if (remainder < 0.0)
            remainder = std::fma(-(quotient - 1.0), step, magnitude);
        else if (remainder >= step)
            remainder = std::fma(-(quotient + 1.0), step, magnitude);
        return remainder;
    }

    double getMix() const noexcept { return mix; }
    double getLevels() const noexcept { return levels; }
    double getReleaseCoefficient() const noexcept { return leftFollower.getReleaseCoefficient(); }

private:
    struct Quantiser
    {
        double mix;
        double step;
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
                quantised = y >= 0.0 ? y - remainder + step : y + remainder - step;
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
