/*
 * Builds a four-stage phaser. renderSweep() fills sweepBuffer with one sweep value per sample (the
 * table-read sine LFO times the depth times 0.25). process(), which needs a sweep of its block's
 * length rendered first, turns each value into one all-pass design on a log scale from 20 Hz to 20
 * kHz. It then runs the block in place through the stages, two channels at once as vector lanes
 * and an odd last one alone, with each channel's fed-back sample and stage states carried across
 * runs and blocks. The dry input is mixed back half and half, so the phase shift becomes notches.
 */
#include "dsp/PhaserProcessor.h"

#include "dsp/afw/LanePair.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin
{
namespace
{
// log10 of 20 Hz, the bottom of the sweep's three-decade scale.
constexpr float logLowestCutoff = 1.30103f;
constexpr float decadesOfSweep = 3.0f;
constexpr float sweepScale = 0.25f;
constexpr float minimumResonance = 0.707f;
constexpr float resonanceSpan = 2.293f;
constexpr size_t lfoTableSize = 4096;
} // namespace

template<typename SampleType>
PhaserProcessor<SampleType>::PhaserProcessor()
{
    // The LFO reads std::sin from a table of lfoTableSize points.
    sweepLfo.initialise([](float x) { return std::sin(x); }, lfoTableSize);
    // Linear rule: dry times 1 − p plus wet times p, so at 0.5 both count equally and the shifted
    // phase cancels parts of the dry signal into notches.
    notchMixer.setMixingRule(juce::dsp::DryWetMixingRule::linear);
}

template<typename SampleType>
void PhaserProcessor<SampleType>::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;

    for (auto& stage : stages)
        stage.prepare(spec);

    sweepLfo.prepare(spec);
    // Sized for the largest block; renderSweep() asserts that its depth block fits.
    sweepBuffer.setSize(1, static_cast<int>(spec.maximumBlockSize));
    sweepCoefficients.resize(spec.maximumBlockSize);
    // Zero until renderSweep() runs, so a process() on a non-empty block before it trips the
    // length assertion.
    sweepLength = 0;
    decayedStateGrid.restart();

    // resize keeps the fed-back samples of channels already there and starts any new ones at zero.
    feedbackState.resize(spec.numChannels, SampleType(0));

    // Preparing resets the mixer's smoothing where it stands; the half-and-half
    // proportion is then reached over the mixer's own 50 ms glide.
    notchMixer.prepare(spec);
    notchMixer.setWetMixProportion(SampleType(0.5));
}

template<typename SampleType>
void PhaserProcessor<SampleType>::setRate(float hz) noexcept
{
    sweepLfo.setFrequency(hz);
}

template<typename SampleType>
void PhaserProcessor<SampleType>::jumpToRate(float hz) noexcept
{
    sweepLfo.setFrequency(hz, true);
}

template<typename SampleType>
void PhaserProcessor<SampleType>::setCentre(float normalisedCentre) noexcept
{
    // The range is linear, snapped to whole hertz. For example, 0.5 gives 4100 Hz, a logCentre of
    // about 3.613.
    logCentre = std::log10(centreRange.convertFrom0to1(normalisedCentre));
}

template<typename SampleType>
void PhaserProcessor<SampleType>::renderSweep(juce::dsp::AudioBlock<const float> depth) noexcept
{
    const auto n = depth.getNumSamples();
    jassert(n <= static_cast<size_t>(sweepBuffer.getNumSamples()));

    sweepLength = static_cast<int>(n);
    auto sweep = juce::dsp::AudioBlock<float>(sweepBuffer).getSubBlock(0, n);
    // Cleared so that only this block's LFO output is left before the depth scales it.
    sweep.clear();
    sweepLfo.addTo(sweep.getChannelPointer(0), n);

    auto* values = sweep.getChannelPointer(0);
    juce::FloatVectorOperations::multiply(values, depth.getChannelPointer(0), sweepLength);
    // For example, an LFO value of 1 at depth 1 gives 0.25, a quarter of the scale above the
    // centre.
    juce::FloatVectorOperations::multiply(values, sweepScale, sweepLength);
}

template<typename SampleType>
void PhaserProcessor<SampleType>::reset() noexcept
{
    sweepLfo.reset();

    for (auto& stage : stages)
        stage.reset();
    // The grid restarts with the stages, so its snap points count from here.
    decayedStateGrid.restart();
}

template<typename SampleType>
float PhaserProcessor<SampleType>::sweepToCutoff(float sweep, float logCentre) noexcept
{
    // Worked: a 1 kHz centre (logCentre 3) sits at (3 − 1.30103) / 3 ≈ 0.566. A sweep of 0.25
    // makes 0.816, so the exponent is 3 × 0.816 + 1.301 ≈ 3.75, about 5.62 kHz.
    return cutoffAtScalePosition(sweep + scalePositionOfCentre(logCentre));
}

template<typename SampleType>
float PhaserProcessor<SampleType>::scalePositionOfCentre(float logCentre) noexcept
{
    return (logCentre - logLowestCutoff) / decadesOfSweep;
}

template<typename SampleType>
float PhaserProcessor<SampleType>::cutoffAtScalePosition(float x) noexcept
{
    // Below 0 the exponent holds at 20 Hz; above 1, min() holds it at 4.30103, which is 20 kHz.
    const float exponent = x < 0.0f ? logLowestCutoff : decadesOfSweep * std::min(1.0f, x) + logLowestCutoff;
    return std::pow(10.0f, exponent);
}

template<typename SampleType>
float PhaserProcessor<SampleType>::stageResonance() const noexcept
{
    // 0.707 at no peak attraction, 3.0 at 1.
    return minimumResonance + resonanceSpan * peakAttraction;
}

template<typename SampleType>
void PhaserProcessor<SampleType>::process(juce::dsp::AudioBlock<SampleType> block) noexcept
{
    const auto n = static_cast<int>(block.getNumSamples());
    jassert(n == sweepLength);

    // Both channels follow the same cutoff sequence, so each sample's design is
    // made once for all stages and channels. What does not move with the sweep
    // is held in locals, so that it is worked out once for the block rather
    // than read back after every design is stored.
    const auto resonance = stageResonance();
    const auto rate = sampleRate;
    const auto centrePosition = scalePositionOfCentre(logCentre);
    const auto* sweep = sweepBuffer.getReadPointer(0);
    auto* sampleDesigns = sweepCoefficients.data();
    // Index i of sweepCoefficients belongs to sample i of the block.
    for (int i = 0; i < n; ++i)
        sampleDesigns[i] =
            AllPassSvf::Coefficients::design(cutoffAtScalePosition(sweep[i] + centrePosition), resonance, rate);

    // The dry signal is taken before the stages overwrite the block in place.
    notchMixer.pushDrySamples(block);

    // In runs that end where the stages drop their decayed states, so that they
    // do so at the same samples however the blocks are cut.
    const auto numChannels = std::min(block.getNumChannels(), feedbackState.size());
    for (size_t start = 0; start < static_cast<size_t>(n);)
    {
        // A run is at most the samples left, and ends sooner at the grid's next point.
        const auto length = decayedStateGrid.runUpTo(static_cast<size_t>(n) - start);
        auto run = block.getSubBlock(start, length);
        // Offset so that each run's samples use the designs of their own positions in the block.
        const auto* designs = sweepCoefficients.data() + start;
        size_t channel = 0;
        // Channels go in pairs, then any odd last one alone. Channels beyond feedbackState's size
        // are not run through the stages.
        for (; channel + 2 <= numChannels; channel += 2)
            runTwoChannels(run, channel, designs);
        if (channel < numChannels)
            runOneChannel(run, channel, designs);

        // When the run ends on a grid point, snapToZero() is called on every stage there.
        if (decayedStateGrid.advance(length))
            for (auto& stage : stages)
                stage.snapToZero();
        start += length;
    }

    // The stages keep the design of the block's last sample.
    if (n > 0)
        for (auto& stage : stages)
            stage.setCoefficients(sweepCoefficients[static_cast<size_t>(n - 1)]);

    // Blends the wet block with the dry signal pushed above.
    notchMixer.mixWetSamples(block);
}

template<typename SampleType>
bool PhaserProcessor<SampleType>::feedbackChangesNothing(const juce::dsp::AudioBlock<SampleType>& block, size_t first,
                                                         size_t channels) const noexcept
{
    if (feedback != 0.0f)
        return false;
    for (size_t channel = first; channel < first + channels; ++channel)
    {
        // What the last block fed back, before the feedback was turned off.
        if (feedbackState[channel] != SampleType(0))
            return false;
        const auto* samples = block.getChannelPointer(channel);
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto magnitude = std::abs(samples[i]);
            // Written as a negated test so that NaN, which fails every comparison, also counts.
            // Infinities and zeros fail too, since taking a zero off a zero can change its sign.
            if (!(magnitude > SampleType(0) && magnitude <= std::numeric_limits<SampleType>::max()))
                return false;
        }
    }
    return true;
}

template<typename SampleType>
void PhaserProcessor<SampleType>::runTwoChannels(juce::dsp::AudioBlock<SampleType>& block, size_t first,
                                                 const AllPassSvf::Coefficients* designs) noexcept
{
    // Chosen per run, so a single zero sample or any feedback sends the whole run of both channels
    // down the dependent path.
    if (feedbackChangesNothing(block, first, 2))
        runTwoChannelsFed<false>(block, first, designs);
    else
        runTwoChannelsFed<true>(block, first, designs);
}

template<typename SampleType>
void PhaserProcessor<SampleType>::runOneChannel(juce::dsp::AudioBlock<SampleType>& block, size_t channel,
                                                const AllPassSvf::Coefficients* designs) noexcept
{
    if (feedbackChangesNothing(block, channel, 1))
        runOneChannelFed<false>(block, channel, designs);
    else
        runOneChannelFed<true>(block, channel, designs);
}

template<typename SampleType>
template<bool feedsBack>
void PhaserProcessor<SampleType>::runTwoChannelsFed(juce::dsp::AudioBlock<SampleType>& block, size_t first,
                                                    const AllPassSvf::Coefficients* designs) noexcept
{
    const auto numSamples = block.getNumSamples();
    using afw::dsp::FloatPair;
    using afw::dsp::pairOf;

    auto* left = block.getChannelPointer(first);
    auto* right = block.getChannelPointer(first + 1);
    auto fedBackLeft = feedbackState[first];
    auto fedBackRight = feedbackState[first + 1];
    std::array<AllPassSvf::StateOf<FloatPair>, numStages> states{};
    for (size_t s = 0; s < numStages; ++s)
    {
        const auto one = stages[s].getState(static_cast<int>(first));
        const auto two = stages[s].getState(static_cast<int>(first + 1));
        // Each stage's two channel states are packed as lanes, so one processSample call steps
        // both.
        states[s] = {pairOf(one.z1, two.z1), pairOf(one.z2, two.z2)};
    }

    // Declared outside the loop so that the last output is still there after it.
    FloatPair y{};
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto& coefficients = designs[i];
        if constexpr (feedsBack)
            y = pairOf(static_cast<float>(left[i] - fedBackLeft), static_cast<float>(right[i] - fedBackRight));
        else
            y = pairOf(static_cast<float>(left[i]), static_cast<float>(right[i]));

        // All four stages in series share this sample's design.
        for (auto& state : states)
            y = AllPassSvf::processSample(coefficients, state, y);

        left[i] = static_cast<SampleType>(y[0]);
        right[i] = static_cast<SampleType>(y[1]);
        if constexpr (feedsBack)
        {
            // Scaled by 0.99 so that the loop gain stays below 1: feedback 1 and an output of 0.5
            // take 0.495 off the next input.
            const FloatPair fedBack = feedback * y * feedbackLimit;
            fedBackLeft = static_cast<SampleType>(fedBack[0]);
            fedBackRight = static_cast<SampleType>(fedBack[1]);
        }
    }
    // Without feedback the fed-back value is still formed once from the last output. With feedback
    // 0, it is a zero carrying that output's sign.
    if (!feedsBack && numSamples > 0)
    {
        const FloatPair fedBack = feedback * y * feedbackLimit;
        fedBackLeft = static_cast<SampleType>(fedBack[0]);
        fedBackRight = static_cast<SampleType>(fedBack[1]);
    }

    // Stored for the next run or block, which start from these values.
    feedbackState[first] = fedBackLeft;
    feedbackState[first + 1] = fedBackRight;
    for (size_t s = 0; s < numStages; ++s)
    {
        stages[s].setState(static_cast<int>(first), {states[s].z1[0], states[s].z2[0]});
        stages[s].setState(static_cast<int>(first + 1), {states[s].z1[1], states[s].z2[1]});
    }
}

template<typename SampleType>
template<bool feedsBack>
void PhaserProcessor<SampleType>::runOneChannelFed(juce::dsp::AudioBlock<SampleType>& block, size_t channel,
                                                   const AllPassSvf::Coefficients* designs) noexcept
{
    const auto numSamples = block.getNumSamples();
    auto* samples = block.getChannelPointer(channel);
    auto fedBack = feedbackState[channel];
    std::array<AllPassSvf::State, numStages> states{};
    for (size_t s = 0; s < numStages; ++s)
        states[s] = stages[s].getState(static_cast<int>(channel));

    auto y = 0.0f;
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto& coefficients = designs[i];
        y = static_cast<float>(feedsBack ? samples[i] - fedBack : samples[i]);

        for (auto& state : states)
            y = AllPassSvf::processSample(coefficients, state, y);

        samples[i] = static_cast<SampleType>(y);
        if constexpr (feedsBack)
            fedBack = static_cast<SampleType>(feedback * y * feedbackLimit);
    }
    // As in the pair path: a zero signed as the last output.
    if (!feedsBack && numSamples > 0)
        fedBack = static_cast<SampleType>(feedback * y * feedbackLimit);

    feedbackState[channel] = fedBack;
    for (size_t s = 0; s < numStages; ++s)
        stages[s].setState(static_cast<int>(channel), states[s]);
}

// Only double is built here, matching the extern declaration.
template class PhaserProcessor<double>;
} // namespace quorin
