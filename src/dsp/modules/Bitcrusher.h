#pragma once

#include "dsp/modules/AttackReleaseFollower.h"

#include <cmath>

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
    void process(double& left, double& right) noexcept
    {
        left = crush(left, leftFollower);
        right = crush(right, rightFollower);
    }

    void snapToZero() noexcept
    {
        leftFollower.snapToZero();
        rightFollower.snapToZero();
    }

    double getMix() const noexcept { return mix; }
    double getLevels() const noexcept { return levels; }
    double getReleaseCoefficient() const noexcept { return leftFollower.getReleaseCoefficient(); }

private:
    double crush(double y, AttackReleaseFollower& follower) const noexcept
    {
        // Moves y away from zero to the next multiple of the step (a whole step
        // when it already is one); below the threshold it quantises to 0.
        double quantised = 0.0;
        const double magnitude = std::abs(y);
        if (magnitude >= threshold)
        {
            const double step = 1.0 / levels;
            const double remainder = std::fmod(magnitude, step);
            quantised = y >= 0.0 ? y - remainder + step : y + remainder - step;
        }

        const double ratio = y != 0.0 ? std::abs(quantised / y) : 1.0;
        const double gain = follower.processSample(ratio);
        return (1.0 - mix) * y + mix * gain * y;
    }

    double mix = 1.0;
    double bits = 16.0;
    double levels = 256.0;
    double threshold = 1.0 / 256.0;
    AttackReleaseFollower leftFollower{0.0, 0.0};
    AttackReleaseFollower rightFollower{0.0, 0.0};
};
