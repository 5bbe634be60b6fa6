#include "dsp/eq/SettingsBound.h"

#include "dsp/Invariant.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/eq/SpeedFollowing.h"
#include "dsp/modules/Color.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// How far above the louder setting the output may reach before it gives way:
// the rounding of the probes' designs and of the speed steps, not a level
// anyone hears.
constexpr double toleranceDecibels = 0.25;

// The steps of the tape's speed at which curves are worked out, relative: the
// finest step the second bank's designs follow.
constexpr double speedStepRatio = 1.0 + followedSpeedChange;

// Centres closer than this, relative, are probed once.
constexpr double sameCentre = 1.0e-3;

int speedStepOf(double speed) noexcept
{
    return speed > 0.0 ? static_cast<int>(std::lround(std::log(speed) / std::log(speedStepRatio))) : 0;
}

double speedOfStep(int step) noexcept
{
    return step == 0 ? 1.0 : std::exp(static_cast<double>(step) * std::log(speedStepRatio));
}

// A gain factor as power, floored at silence as in dB.
double powerOf(double gainFactor) noexcept
{
    constexpr double silencePower = 1.0e-10;
    return std::max(gainFactor * gainFactor, silencePower);
}

// Whether a present or arrived setting's audio, heard at `speed`, heard `heard`.
bool heardAtRest(const SettingsBound::Heard& heard, const SettingsBound::Heard& arrived, double speed) noexcept
{
    for (std::size_t node = 0; node < heard.size(); ++node)
        if (heard[node] != scaled(arrived[node], speed))
            return false;
    return true;
}
} // namespace

bool SettingsBound::SettingKey::operator==(const SettingKey& other) const noexcept
{
    const auto samePass = [](const NodeParameters& a, const NodeParameters& b)
    { return a.type == b.type && a.frequency == b.frequency && a.quality == b.quality && a.bypass == b.bypass; };
    return speedStep == other.speedStep && inputGain == other.inputGain && tone == other.tone && pulls == other.pulls &&
           arrived == other.arrived && std::equal(passes.begin(), passes.end(), other.passes.begin(), samePass);
}

void SettingsBound::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
    recordedCurves.forget();
    presentCurves.forget();
    answered.forget();
    presentKnown = false;
}

SettingsBound::Pulls SettingsBound::pullsOf(const BankACourse& course) noexcept
{
    Pulls pulls;
    for (std::size_t node = 0; node < pulls.size(); ++node)
        pulls[node] = static_cast<double>(course.pulls[node].to);
    return pulls;
}

SettingsBound::SettingKey SettingsBound::keyOf(const BankACourse& course, const Pulls& pulls, int speedStep) noexcept
{
    SettingKey key;
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        key.arrived[node] = course.nodes[node].at(settledSince);
        const auto& set = course.settings.nodes[node];
        if (!set.bypass && isPass(static_cast<sFilterTypesEnum>(set.type)))
            key.passes[node] = {set.frequency, set.quality, 0.0f, set.type, false};
        else
            key.passes[node] = {0.0f, 0.0f, 0.0f, static_cast<int>(sFilterTypesEnum::peak), true};
    }
    key.inputGain = course.settings.inputGain;
    key.tone = course.tone;
    key.pulls = pulls;
    key.speedStep = speedStep;
    return key;
}

void SettingsBound::addEmphasis(const Emphasis& section, SectionProduct& product) const noexcept
{
    if (!section.isNone())
        product.addNode(section.type, probes.getSampleRate(), section.frequency, section.quality,
                        sectionGainFactorOf(section.decibels), prewarps);
}

void SettingsBound::addFirstBank(const std::array<NodeParameters, numNodes>& settings, const Heard& heard, double speed,
                                 SectionProduct& product) const noexcept
{
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        addEmphasis(heard[node].main, product);
        addEmphasis(heard[node].leaving, product);
        const auto& set = settings[node];
        const auto type = static_cast<sFilterTypesEnum>(set.type);
        if (!set.bypass && isPass(type))
            product.addNode(type, probes.getSampleRate(), speed * set.frequency, set.quality, 1.0);
    }
}

void SettingsBound::addTone(const ToneSetting& tone, SectionProduct& product) const noexcept
{
    addEmphasis({sFilterTypesEnum::lowShelf, Color::shelfFrequency, Color::shelfQuality, tone.lowShelfDb}, product);
    addEmphasis({sFilterTypesEnum::highShelf, Color::shelfFrequency, Color::shelfQuality, tone.highShelfDb}, product);
}

void SettingsBound::addCentres(const Emphasis& section, double speed, Centres& centres) const noexcept
{
    if (section.isNone())
        return;
    const auto frequency = section.frequency * speed;
    const auto& fixed = probes.frequencies();
    if (!(frequency >= fixed.front() && frequency <= fixed.back()))
        return;
    for (std::size_t c = 0; c < centres.count; ++c)
        if (std::abs(centres.frequencies[c] - frequency) <= sameCentre * frequency)
            return;
    // Room for every section one comparison names (Centres::capacity); a centre
    // left out would let a narrow peak's top go unprobed.
    VORNALT_INVARIANT(centres.count < Centres::capacity);
    if (centres.count == Centres::capacity)
        return;
    centres.frequencies[centres.count] = frequency;
    centres.phis[centres.count++] = squaredResponseArgument(frequency, probes.getSampleRate());
}

const SettingsBound::RecordedCurve& SettingsBound::recordedCurve(const SettingKey& key,
                                                                 const BankACourse& course) const noexcept
{
    return recordedCurves.find([&key](const RecordedCurve& curve) { return curve.key == key; },
                               [&](RecordedCurve& curve) { workOut(curve, key, course); });
}

void SettingsBound::workOut(RecordedCurve& curve, const SettingKey& key, const BankACourse& course) const noexcept
{
    curve.key = key;
    const auto speed = speedOfStep(key.speedStep);
    Heard heard;
    for (std::size_t node = 0; node < heard.size(); ++node)
        heard[node] = scaled(key.arrived[node], speed);

    curve.firstBank.reset(1.0);
    addFirstBank(course.settings.nodes, heard, speed, curve.firstBank);
    curve.rest.reset(powerOf(key.inputGain));
    addTone(key.tone, curve.rest);
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        const auto pull = key.pulls[node];
        for (const auto& section : {heard[node].main, heard[node].leaving})
            addEmphasis(
                {section.type, section.frequency, section.quality, pulledGainDecibels(section.decibels, pull, 1.0)},
                curve.rest);
    }
    curve.firstBank.evaluate(probes.phis(), curve.firstBankPowers);
    curve.rest.evaluate(probes.phis(), curve.powers);
    for (std::size_t k = 0; k < curve.powers.size(); ++k)
        curve.powers[k] *= curve.firstBankPowers[k];
}

const SettingsBound::PresentCurve& SettingsBound::presentCurve(int speedStep) const noexcept
{
    return presentCurves.find([speedStep](const PresentCurve& curve) { return curve.speedStep == speedStep; },
                              [&](PresentCurve& curve) { workOut(curve, speedStep); });
}

void SettingsBound::workOut(PresentCurve& curve, int speedStep) const noexcept
{
    const auto speed = speedOfStep(speedStep);
    Heard heard;
    for (std::size_t node = 0; node < heard.size(); ++node)
        heard[node] = scaled(presentKey.arrived[node], speed);

    curve.sections.reset(powerOf(presentKey.inputGain));
    addFirstBank(presentSettings.nodes, heard, speed, curve.sections);
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        const auto& main = heard[node].main;
        addEmphasis(
            {main.type, main.frequency, main.quality, pulledGainDecibels(main.decibels, presentKey.pulls[node], 1.0)},
            curve.sections);
    }
    addTone(presentKey.tone, curve.sections);
    curve.sections.evaluate(probes.phis(), curve.powers);
    curve.speedStep = speedStep;
}

const SettingsBound::AnsweredCurve& SettingsBound::answeredCurveOf(const Answers& answers) const noexcept
{
    return answered.find([&answers](const AnsweredCurve& curve) { return curve.answers == answers; },
                         [&](AnsweredCurve& curve)
                         {
                             curve.answers = answers;
                             curve.sections.reset(1.0);
                             for (const auto& answer : answers)
                             {
                                 addEmphasis(answer.main, curve.sections);
                                 addEmphasis(answer.leaving, curve.sections);
                             }
                             curve.sections.evaluate(probes.phis(), curve.powers);
                         });
}

void SettingsBound::setPresent(const BankACourse& now, const Pulls& pulls) noexcept
{
    presentSettings = now.settings;
    const auto key = keyOf(now, pulls, 0);
    if (!presentKnown || key != presentKey)
    {
        // The curves are worked out again when a share asks for them.
        presentKey = key;
        presentCurves.forget();
    }
    if (!presentKnown || now.tone != presentToneSetting)
    {
        presentToneSetting = now.tone;
        presentTone.reset(1.0);
        addTone(now.tone, presentTone);
        presentTone.evaluate(probes.phis(), presentTonePowers);
    }
    presentKnown = true;
}

double SettingsBound::shareFor(const Recorded& recorded, const Answers& answers) const noexcept
{
    if (!probes.isPrepared() || recorded.course == nullptr || !presentKnown)
        return 1.0;

    const auto speed = recorded.speed;
    const auto speedStep = speedStepOf(speed);
    const auto thenKey = keyOf(*recorded.course, pullsOf(*recorded.course), speedStep);
    const auto hasBefore = recorded.before != nullptr;
    const auto beforeKey = hasBefore ? keyOf(*recorded.before, pullsOf(*recorded.before), speedStep) : thenKey;

    // What the audio went through in front of the tape: the recorded
    // setting's kept first bank when the audio heard it at rest and plays at
    // exactly the speed that curve is worked out for, otherwise worked out
    // from what it heard, at the speed it plays at.
    const RecordedCurve* then = nullptr;
    const SectionProduct* firstBank = nullptr;
    const Powers* firstBankPowers = nullptr;
    SectionProduct heardFirstBank;
    Powers heardPowers;
    if (speed == speedOfStep(speedStep) && heardAtRest(recorded.heard, thenKey.arrived, speed))
    {
        then = &recordedCurve(thenKey, *recorded.course);
        firstBank = &then->firstBank;
        firstBankPowers = &then->firstBankPowers;
    }
    else
    {
        heardFirstBank.reset(1.0);
        addFirstBank(recorded.course->settings.nodes, recorded.heard, speed, heardFirstBank);
        heardFirstBank.evaluate(probes.phis(), heardPowers);
        firstBank = &heardFirstBank;
        firstBankPowers = &heardPowers;
    }

    // What the audio now comes out at: its input gain on its way, then what
    // the second bank answers it with, the tone tilt and the output gain.
    const auto& answeredCurve = answeredCurveOf(answers);
    const auto answeredFactor = powerOf(recorded.inputGain) * powerOf(presentSettings.outputGain);
    Levels comesOut;
    for (std::size_t k = 0; k < comesOut.atProbes.size(); ++k)
        comesOut.atProbes[k] = answeredFactor * answeredCurve.powers[k] * (*firstBankPowers)[k] * presentTonePowers[k];

    Centres centres;
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        for (const auto& section :
             {recorded.heard[node].main, recorded.heard[node].leaving, answers[node].main, answers[node].leaving})
            addCentres(section, 1.0, centres);
        for (const auto* key : {&thenKey, &beforeKey, &presentKey})
        {
            addCentres(key->arrived[node].main, speed, centres);
            addCentres(key->arrived[node].leaving, speed, centres);
        }
    }
    for (std::size_t c = 0; c < centres.count; ++c)
    {
        const auto phi = centres.phis[c];
        comesOut.atCentres[c] =
            answeredFactor * answeredCurve.sections.at(phi) * firstBank->at(phi) * presentTone.at(phi);
    }

    // The louder, at every probe, of the present setting and the settings it
    // was recorded under (and glided from), each with its output gain. Most
    // audio comes out no louder than one of them allows anywhere: the louder
    // is taken in stages, the present first, as a setting it sounds no louder
    // than leaves the output gain whole whatever the others add.
    Levels louder;
    const auto& present = presentCurve(speedStep);
    const auto presentOutput = powerOf(presentSettings.outputGain);
    for (std::size_t k = 0; k < louder.atProbes.size(); ++k)
        louder.atProbes[k] = present.powers[k] * presentOutput;
    for (std::size_t c = 0; c < centres.count; ++c)
        louder.atCentres[c] = present.sections.at(centres.phis[c]) * presentOutput;
    if (leavesOutputWhole(louder, comesOut, centres.count))
        return 1.0;

    const auto raiseTo = [&](const RecordedCurve& curve, double outputGain)
    {
        const auto output = powerOf(outputGain);
        for (std::size_t k = 0; k < louder.atProbes.size(); ++k)
            louder.atProbes[k] = std::max(louder.atProbes[k], curve.powers[k] * output);
        for (std::size_t c = 0; c < centres.count; ++c)
        {
            const auto phi = centres.phis[c];
            louder.atCentres[c] = std::max(louder.atCentres[c], curve.firstBank.at(phi) * curve.rest.at(phi) * output);
        }
    };
    if (then == nullptr)
        then = &recordedCurve(thenKey, *recorded.course);
    raiseTo(*then, recorded.course->settings.outputGain);
    if (hasBefore)
    {
        if (leavesOutputWhole(louder, comesOut, centres.count))
            return 1.0;
        raiseTo(recordedCurve(beforeKey, *recorded.before), recorded.before->settings.outputGain);
    }
    return shareOf(lowestRatio(louder, comesOut, centres.count));
}

double SettingsBound::lowestRatio(const Levels& louder, const Levels& comesOut, std::size_t centres) noexcept
{
    auto lowest = std::numeric_limits<double>::infinity();
    const auto compare = [&lowest](double louderPower, double answeredPower)
    {
        if (louderPower < lowest * answeredPower)
            lowest = louderPower / answeredPower;
    };
    for (std::size_t k = 0; k < louder.atProbes.size(); ++k)
        compare(louder.atProbes[k], comesOut.atProbes[k]);
    for (std::size_t c = 0; c < centres; ++c)
        compare(louder.atCentres[c], comesOut.atCentres[c]);
    return lowest;
}

double SettingsBound::shareOf(double lowestRatio) noexcept
{
    const auto share = std::sqrt(lowestRatio) * gainFactorOf(toleranceDecibels);
    if (share >= 1.0)
        return 1.0;
    return decibelsOf(share) > silenceDecibels ? share : 0.0;
}

bool SettingsBound::leavesOutputWhole(const Levels& louder, const Levels& comesOut, std::size_t centres) noexcept
{
    // With room for rounding: a louder setting taken in later can only raise
    // the ratio, so the whole comparison would leave the output whole too.
    constexpr double margin = 1.0 + 1.0e-9;
    return std::sqrt(lowestRatio(louder, comesOut, centres)) * gainFactorOf(toleranceDecibels) >= margin;
}

} // namespace quorin::node_graph
