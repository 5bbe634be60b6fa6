#pragma once

#include "dsp/afw/LanePair.h"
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

    using DoublePair = afw::dsp::DoublePair;

    // One stereo sample in place, left first.
    void process(double& left, double& right) noexcept { process(&left, &right, 1); }

    // A run of stereo samples in place, sample by sample as above. The
    // followers and settings live in registers for the run.
    void process(double* left, double* right, int numSamples) noexcept
    {
        Run run(*this);
        for (int i = 0; i < numSamples; ++i)
            run.process(left[i], right[i]);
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
        // (then it is representable) or just below zero; lane by lane for pairs.
        template<typename Value>
        Value takeOff(Value magnitude, Value quotient) const noexcept
        {
            return takeOff(magnitude, quotient, high, low);
        }

        // The same with the two parts given, e.g. spread into both lanes of pairs.
        template<typename Value, typename Part>
        static Value takeOff(Value magnitude, Value quotient, Part highPart, Part lowPart) noexcept
        {
            return (magnitude - quotient * highPart) - quotient * lowPart;
        }

        double value;
        double high = 0.0;
        double low = 0.0;
    };

    // std::fmod(magnitude, step), the same number, for step > 0. The rounded
    // quotient is never below the true one and at most one above it, which the
    // sign of the remainder shows; the remainder itself then comes out exact.
    // One quotient too many leaves the exact remainder less one step, just
    // below zero: adding the step back gives the true remainder, exact since
    // it is representable. fmod's own bit-by-bit loop cost more than the rest
    // of the crusher.
    static double remainderOf(double magnitude, const Step& step) noexcept
    {
        return remainderOf(magnitude, magnitude / step.value, step);
    }

    // The same, given the rounded quotient magnitude / step.value.
    static double remainderOf(double magnitude, double quotient, const Step& step) noexcept
    {
        constexpr double largestExactQuotient = 67108863.0; // 2^26 - 1
        if (!(quotient < largestExactQuotient))
            return std::fmod(magnitude, step.value); // huge, infinite or not a number

        quotient = static_cast<double>(static_cast<std::int64_t>(quotient)); // the floor: not negative
        const auto remainder = step.takeOff(magnitude, quotient);
        return remainder < 0.0 ? remainder + step.value : remainder;
    }

    double getMix() const noexcept { return mix; }
    double getLevels() const noexcept { return levels; }
    double getReleaseCoefficient() const noexcept { return leftFollower.getReleaseCoefficient(); }

private:
    // The settings a run takes, each spread into both lanes of a pair once.
    struct Quantiser
    {
        Quantiser(double mixToUse, double stepToUse, double thresholdToUse) noexcept
            : step(stepToUse)
            , mix(afw::dsp::pairOf(mixToUse, mixToUse))
            , dryShare(afw::dsp::pairOf(1.0 - mixToUse, 1.0 - mixToUse))
            , stepValue(afw::dsp::pairOf(step.value, step.value))
            , stepHigh(afw::dsp::pairOf(step.high, step.high))
            , stepLow(afw::dsp::pairOf(step.low, step.low))
            , threshold(afw::dsp::pairOf(thresholdToUse, thresholdToUse))
        {
        }

        // A stereo sample, left and right as the lanes of a pair: each lane
        // gives what crushing it alone gives. Both lanes share each division,
        // and the choices that follow the signal (its sign, which side of the
        // threshold, which way the follower moves) are made without branches,
        // which noise would make unpredictable.
        DoublePair crush(DoublePair y, AttackReleaseFollower::Pair& followers) const noexcept
        {
            using afw::dsp::selectLanes;
            const DoublePair zero{};
            const auto magnitude = afw::dsp::absLanes(y);
            const DoublePair remainder = remaindersOf(magnitude);

            // Moves y away from zero to the next multiple of the step (a whole
            // step when it already is one); below the threshold it quantises to 0.
            // Rounding is the same either side of zero, so the magnitude moved
            // and given y's sign is y - remainder + step for positive y and
            // y + remainder - step for negative y, bit for bit.
            const auto awayFromZero = afw::dsp::withSignOf(magnitude - remainder + stepValue, y);
            const auto quantised = selectLanes(magnitude >= threshold, awayFromZero, zero);

            // Lanes where y is 0 divide by it, but take a ratio of 1 instead.
            const auto ratio = afw::dsp::absLanes(quantised / y);
            const auto gain = followers.processSample(selectLanes(y != zero, ratio, afw::dsp::pairOf(1.0, 1.0)));
            return dryShare * y + mix * gain * y;
        }

        // remainderOf() of both lanes.
        DoublePair remaindersOf(DoublePair magnitude) const noexcept
        {
            constexpr double largestExactQuotient = 67108863.0; // 2^26 - 1
            const DoublePair quotient = magnitude / stepValue;
            if (!afw::dsp::bothLanes(quotient < afw::dsp::pairOf(largestExactQuotient, largestExactQuotient)))
                return afw::dsp::pairOf(remainderOf(magnitude[0], quotient[0], step),
                                        remainderOf(magnitude[1], quotient[1], step));

            // The floor: not negative.
            const auto whole = afw::dsp::truncateLanes(quotient);
            const auto remainder = Step::takeOff(magnitude, whole, stepHigh, stepLow);
            // The step added back where one quotient was too many, 0 elsewhere:
            // the remainder is never -0, so adding +0 leaves it as it is.
            return remainder + afw::dsp::selectLanes(remainder < DoublePair{}, stepValue, DoublePair{});
        }

        Step step;
        DoublePair mix;
        DoublePair dryShare; // 1 - mix
        DoublePair stepValue;
        DoublePair stepHigh;
        DoublePair stepLow;
        DoublePair threshold;
    };

    double mix = 1.0;
    double bits = 16.0;
    double levels = 256.0;
    double threshold = 1.0 / 256.0;
    AttackReleaseFollower leftFollower{0.0, 0.0};
    AttackReleaseFollower rightFollower{0.0, 0.0};

public:
    // The crusher held for a run of stereo samples, one at a time, with its
    // settings and followers in registers: for an owner that steps other
    // stages beside it in the same loop, so that their chains of dependent
    // steps overlap. The followers are handed back when the run ends.
    class Run
    {
    public:
        explicit Run(Bitcrusher& crusherToRun) noexcept
            : crusher(crusherToRun)
            , quantiser(crusher.mix, 1.0 / crusher.levels, crusher.threshold)
            , followers(crusher.leftFollower, crusher.rightFollower)
        {
        }

        ~Run() { followers.storeTo(crusher.leftFollower, crusher.rightFollower); }

        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;

        void process(double& left, double& right) noexcept
        {
            afw::dsp::storeLanes(&left, &right, quantiser.crush(afw::dsp::pairOf(left, right), followers));
        }

    private:
        Bitcrusher& crusher;
        const Quantiser quantiser;
        AttackReleaseFollower::Pair followers;
    };
};
