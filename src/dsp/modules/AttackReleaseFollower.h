#pragma once

#include "dsp/afw/LanePair.h"
#include "dsp/audiodev/Smoothing.h"

#include <juce_dsp/juce_dsp.h>

// Follows a value with one-pole smoothing, one speed while it rises and another
// while it falls. Each time is how long a step takes to come within 1 % of its
// end; a time of 0 follows at once.
class AttackReleaseFollower
{
public:
    // Coefficients for 44.1 kHz until setSampleRate().
    AttackReleaseFollower(double attackMilliseconds, double releaseMilliseconds) noexcept
        : attackMs(attackMilliseconds)
        , releaseMs(releaseMilliseconds)
    {
        updateCoefficients();
    }

    // Recomputes both coefficients; the followed value is kept.
    void setSampleRate(double newSampleRate) noexcept
    {
        sampleRate = newSampleRate;
        updateCoefficients();
    }

    void setReleaseMs(double milliseconds) noexcept
    {
        releaseMs = milliseconds;
        releaseCoefficient = coefficientFor(releaseMs);
    }

    // One step towards u. A value that is not a number leaves the state alone.
    double processSample(double u) noexcept
    {
        if (u > state)
            state += (u - state) * attackCoefficient;
        else if (u < state)
            state += (u - state) * releaseCoefficient;

        return state;
    }

    // Two followers stepped together, as the lanes of pairs: each lane gives
    // what its follower's processSample() gives, without the branches on the
    // direction of the input, which noise makes a coin toss.
    class Pair
    {
    public:
        Pair(const AttackReleaseFollower& left, const AttackReleaseFollower& right) noexcept
            : attack(afw::dsp::pairOf(left.attackCoefficient, right.attackCoefficient))
            , release(afw::dsp::pairOf(left.releaseCoefficient, right.releaseCoefficient))
            , state(afw::dsp::pairOf(left.state, right.state))
        {
        }

        afw::dsp::DoublePair processSample(afw::dsp::DoublePair u) noexcept
        {
            using afw::dsp::selectLanes;
            const auto rising = u > state;
            const auto moves = rising | (u < state);
            const afw::dsp::DoublePair moved = state + (u - state) * selectLanes(rising, attack, release);
            state = selectLanes(moves, moved, state);
            return state;
        }

        // Hands the followed values back to the two followers.
        void storeTo(AttackReleaseFollower& left, AttackReleaseFollower& right) const noexcept
        {
            left.state = state[0];
            right.state = state[1];
        }

    private:
        afw::dsp::DoublePair attack;
        afw::dsp::DoublePair release;
        afw::dsp::DoublePair state;
    };

    // Forgets the followed value: the next step starts from 0, as at construction.
    void clear() noexcept { state = 0.0; }

    // Drops a state that has decayed below audibility before it turns denormal.
    void snapToZero() noexcept { juce::dsp::util::snapToZero(state); }

    double getState() const noexcept { return state; }
    double getAttackCoefficient() const noexcept { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }

private:
    double coefficientFor(double milliseconds) const noexcept
    {
        return AudioDev::Smoothing::onePoleCoefficient(milliseconds, sampleRate);
    }

    void updateCoefficients() noexcept
    {
        attackCoefficient = coefficientFor(attackMs);
        releaseCoefficient = coefficientFor(releaseMs);
    }

    double sampleRate = 44100.0;
    double attackMs;
    double releaseMs;
    double attackCoefficient = 1.0;
    double releaseCoefficient = 1.0;
    double state = 0.0;
};
