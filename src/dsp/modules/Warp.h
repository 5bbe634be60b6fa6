#pragma once

#include "dsp/audiodev/Smoothing.h"
#include "dsp/modules/AttackReleaseFollower.h"

#include <cmath>

// A stereo waveshaper: shapes a pair of samples in place and names the make-up
// gain, in dB, that its full effect needs. Owners hold concrete shapers by value;
// the destructor is protected so that none is deleted through this base.
class ShaperStereo
{
public:
    virtual void shape(double& left, double& right, double unused) = 0;
    virtual double getBoost() = 0;
    virtual void init(double sampleRate) = 0;

protected:
    ShaperStereo() = default;
    ShaperStereo(const ShaperStereo&) = default;
    ShaperStereo& operator=(const ShaperStereo&) = default;
    ~ShaperStereo() = default;
};

// Smears the signal the way a tired tape head does: each channel follows its own
// input with a fast rise (0.1 ms) and a slower fall (1 ms), so falling edges
// lag behind. The followed signal is blended in by the square root of the warp
// share, lifted by up to 12 dB times that share.
class Warp final : public ShaperStereo
{
public:
    void shape(double& left, double& right, double) override
    {
        left = leftFollower.processSample(left);
        right = rightFollower.processSample(right);
    }

    double getBoost() override { return 12.0; }

    // New rate for both smoothers and both followers; the followed values stay.
    void init(double sampleRate) override
    {
        mixSmoother.init(sampleRate);
        boostSmoother.init(sampleRate);
        leftFollower.setSampleRate(sampleRate);
        rightFollower.setSampleRate(sampleRate);
    }

    // The warp share before smoothing, 0..0.4 in use.
    void setMix(double newMix) noexcept { mix = newMix; }
    double getMix() const noexcept { return mix; }

    // One stereo sample in place: the smoothed share of the shaped signal, with
    // its smoothed make-up gain, replaces that share of the input.
    void process(double& left, double& right) noexcept
    {
        const double m = mixSmoother.getNextValue(mix);

        double shapedLeft = left;
        double shapedRight = right;
        shape(shapedLeft, shapedRight, 0.0);

        // The share rests most of the time; its power of ten is only worked out
        // again when it moves.
        if (m != boostedMix)
        {
            boostedMix = m;
            boost = std::pow(10.0, getBoost() * m / 20.0);
        }
        const double gain = boostSmoother.getNextValue(boost);
        const double w = std::sqrt(m);

        left = left * (1.0 - w) + shapedLeft * gain * w;
        right = right * (1.0 - w) + shapedRight * gain * w;
    }

    void snapToZero() noexcept
    {
        leftFollower.snapToZero();
        rightFollower.snapToZero();
    }

private:
    double mix = 0.0;
    double boostedMix = 0.0; // the share `boost` was worked out for
    double boost = 1.0;      // make-up gain at that share
    AudioDev::Smoothing::SmootherGeneric<double> mixSmoother{20.0};
    AudioDev::Smoothing::SmootherGeneric<double> boostSmoother{20.0};
    AttackReleaseFollower leftFollower{0.1, 1.0};
    AttackReleaseFollower rightFollower{0.1, 1.0};
};
