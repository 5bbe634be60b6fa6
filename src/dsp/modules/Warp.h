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
    void process(double& left, double& right) noexcept { process(&left, &right, 1); }

    // A run of stereo samples in place, sample by sample as above (shape() is
    // the two followers' step, here taken as the two lanes of one pair).
    void process(double* left, double* right, int numSamples) noexcept
    {
        Run run(*this);
        if (numSamples > 0 && run.beginResting())
        {
            for (int i = 0; i < numSamples; ++i)
                run.processResting(left[i], right[i]);
            return;
        }
        for (int i = 0; i < numSamples; ++i)
            run.process(left[i], right[i]);
    }

    // The warp held for a run of stereo samples, one at a time, with the
    // smoothers, followers and the values worked out from the share in
    // registers: for an owner that steps other stages beside it in the same
    // loop. They are handed back when the run ends.
    class Run
    {
    public:
        explicit Run(Warp& warpToRun) noexcept
            : warp(warpToRun)
            , mix(warp.mix)
            , mixSmoothing(warp.mixSmoother)
            , boostSmoothing(warp.boostSmoother)
            , following(warp.leftFollower, warp.rightFollower)
            , mixOfBoost(warp.boostedMix)
            , boostOfMix(warp.boost)
            , root(warp.rootOfMix)
        {
        }

        ~Run()
        {
            warp.mixSmoother = mixSmoothing;
            warp.boostSmoother = boostSmoothing;
            following.storeTo(warp.leftFollower, warp.rightFollower);
            warp.boostedMix = mixOfBoost;
            warp.boost = boostOfMix;
            warp.rootOfMix = root;
        }

        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        void process(double& left, double& right) noexcept
        {
            const double m = mixSmoothing.getNextValue(mix);
            const auto input = afw::dsp::pairOf(left, right);
            const auto shaped = following.processSample(input);
            takeShare(m);
            const double gain = boostSmoothing.getNextValue(boostOfMix);
            const double w = root;

            afw::dsp::storeLanes(&left, &right, blend(input, shaped, 1.0 - w, gain, w));
        }

        // For a run of at least one sample, before its first: whether the share
        // and the make-up gain rest on their targets, so that every sample of
        // the run takes the same ones. If so, the smoothers are left where the
        // run's samples would leave them, and processResting() gives each
        // sample what process() gives; if not, process() carries on as if this
        // had not been asked.
        bool beginResting() noexcept
        {
            if (!mixSmoothing.restsOn(mix))
                return false;
            // What the first sample's step of the share would work out.
            takeShare(mix);
            if (!boostSmoothing.restsOn(boostOfMix))
                return false;

            mixSmoothing.settleOn(mix);
            boostSmoothing.settleOn(boostOfMix);
            restingDry = afw::dsp::pairOf(1.0 - root, 1.0 - root);
            restingGain = afw::dsp::pairOf(boostOfMix, boostOfMix);
            restingWet = afw::dsp::pairOf(root, root);
            return true;
        }

        // One stereo sample in place once beginResting() has held: only the
        // followers step.
        void processResting(double& left, double& right) noexcept
        {
            const auto input = afw::dsp::pairOf(left, right);
            const auto shaped = following.processSample(input);
            afw::dsp::storeLanes(&left, &right, blend(input, shaped, restingDry, restingGain, restingWet));
        }

    private:
        // The share rests most of the time; its power of ten and its square
        // root are only worked out again when it moves.
        void takeShare(double m) noexcept
        {
            if (m != mixOfBoost)
            {
                mixOfBoost = m;
                boostOfMix = std::pow(10.0, warp.getBoost() * m / 20.0);
                root = std::sqrt(m);
            }
        }

        // The wet share of the shaped signal with its make-up gain replaces
        // that share of the input, lane by lane.
        template<typename Value>
        static afw::dsp::DoublePair blend(afw::dsp::DoublePair input, afw::dsp::DoublePair shaped, Value dry,
                                          Value gain, Value wet) noexcept
        {
            return input * dry + shaped * gain * wet;
        }

        Warp& warp;
        const double mix;
        AudioDev::Smoothing::SmootherGeneric<double> mixSmoothing;
        AudioDev::Smoothing::SmootherGeneric<double> boostSmoothing;
        AttackReleaseFollower::Pair following;
        double mixOfBoost;
        double boostOfMix;
        double root;
        // 1 - root, the gain and root in both lanes, while they rest.
        afw::dsp::DoublePair restingDry{};
        afw::dsp::DoublePair restingGain{};
        afw::dsp::DoublePair restingWet{};
    };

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

private:
    double mix = 0.0;
    double boostedMix = 0.0; // the share `boost` and `rootOfMix` were worked out for
    double boost = 1.0;      // make-up gain at that share
    double rootOfMix = 0.0;  // its square root
    AudioDev::Smoothing::SmootherGeneric<double> mixSmoother{20.0};
    AudioDev::Smoothing::SmootherGeneric<double> boostSmoother{20.0};
    AttackReleaseFollower leftFollower{0.1, 1.0};
    AttackReleaseFollower rightFollower{0.1, 1.0};
};
