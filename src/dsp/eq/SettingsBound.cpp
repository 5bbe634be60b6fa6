#include "dsp/eq/SettingsBound.h"

#include "dsp/Decibels.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/modules/Color.h"

#include <algorithm>
#include <cmath>

namespace quorin::node_graph
{
namespace
{
// How far above the louder setting the output may reach before it gives way:
// the rounding of the probes' designs, not a level anyone hears.
constexpr double toleranceDecibels = 0.25;

// Speeds this close to the recording's share its present setting.
constexpr double sameSpeed = 0.002;

// Far enough into any course for every glide in it to have arrived.
constexpr double settled = 1.0e18;

Emphasis scaled(Emphasis heard, double speed) noexcept
{
    heard.frequency *= speed;
    return heard;
}
} // namespace

void SettingsBound::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
}

void SettingsBound::addFirstBank(const BankAState& settings, const Heard& heard, double speed,
                                 Curve& curve) const noexcept
{
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        for (const auto& section : {heard[node].main, heard[node].leaving})
            probes.addDecibels(section.type, section.frequency, section.quality, section.decibels, curve);
        const auto& set = settings.nodes[node];
        const auto type = static_cast<sFilterTypesEnum>(set.type);
        if (!set.bypass && isPass(type))
        {
            ProbeResponse::Magnitudes magnitudes;
            magnitudes.fill(1.0);
            probes.multiplyByNode(type, speed * set.frequency, set.quality, 1.0, magnitudes);
            for (std::size_t k = 0; k < curve.size(); ++k)
                curve[k] += 20.0 * std::log10(std::max(magnitudes[k], 1.0e-15));
        }
    }
}

void SettingsBound::addInverse(const Emphasis& heard, double pull, Curve& curve) const noexcept
{
    probes.addDecibels(heard.type, heard.frequency, heard.quality, pulledGainDecibels(heard.decibels, pull, 1.0),
                       curve);
}

void SettingsBound::addTone(const ToneSetting& tone, Curve& curve) const noexcept
{
    probes.addDecibels(sFilterTypesEnum::lowShelf, Color::shelfFrequency, Color::shelfQuality, tone.lowShelfDb, curve);
    probes.addDecibels(sFilterTypesEnum::highShelf, Color::shelfFrequency, Color::shelfQuality, tone.highShelfDb,
                       curve);
}

void SettingsBound::presentAt(double speed, Curve& curve) const noexcept
{
    Heard heard;
    for (std::size_t node = 0; node < heard.size(); ++node)
        heard[node] = {scaled(presentHeard[node].main, speed), scaled(presentHeard[node].leaving, speed)};

    curve.fill(decibelsOf(presentSettings.inputGain));
    addFirstBank(presentSettings, heard, speed, curve);
    for (std::size_t node = 0; node < heard.size(); ++node)
        addInverse(heard[node].main, presentPulls[node], curve);
    for (std::size_t k = 0; k < curve.size(); ++k)
        curve[k] += presentTone[k];
}

void SettingsBound::recordedAt(const BankACourse& course, double speed, Curve& curve) const noexcept
{
    Heard heard;
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        const auto arrived = course.nodes[node].at(settled);
        heard[node] = {scaled(arrived.main, speed), scaled(arrived.leaving, speed)};
    }

    curve.fill(decibelsOf(course.settings.inputGain) + decibelsOf(course.settings.outputGain));
    addFirstBank(course.settings, heard, speed, curve);
    addTone(course.tone, curve);
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        const auto pull = static_cast<double>(course.pulls[node].to);
        addInverse(heard[node].main, pull, curve);
        addInverse(heard[node].leaving, pull, curve);
    }
}

void SettingsBound::setPresent(const BankACourse& now, const Pulls& pulls) noexcept
{
    presentSettings = now.settings;
    for (std::size_t node = 0; node < presentHeard.size(); ++node)
        presentHeard[node] = now.nodes[node].at(settled);
    presentPulls = pulls;
    presentTone.fill(0.0);
    addTone(now.tone, presentTone);
    presentAt(1.0, presentAsRecorded);
}

double SettingsBound::shareFor(const Recorded& recorded, const Answers& answers) const noexcept
{
    if (!probes.isPrepared() || recorded.course == nullptr)
        return 1.0;

    const auto& settings = recorded.course->settings;
    const auto& heard = recorded.heard;

    // What the audio went through in front of the tape, its input gain on
    // its way, then what the second bank and the tone tilt now answer it with.
    Curve answered{};
    addFirstBank(settings, heard, recorded.speed, answered);
    const auto heardInput = decibelsOf(recorded.inputGain);
    for (std::size_t k = 0; k < answered.size(); ++k)
        answered[k] += heardInput + presentTone[k];
    for (std::size_t node = 0; node < heard.size(); ++node)
        for (const auto& section : {answers[node].main, answers[node].leaving})
            probes.addDecibels(section.type, section.frequency, section.quality, section.decibels, answered);

    // The settings it was recorded under (and those the bank glided from), as
    // they sounded then, and the present setting, each with its output gain.
    Curve then, before, presentAtSpeed;
    recordedAt(*recorded.course, recorded.speed, then);
    if (recorded.before != nullptr)
        recordedAt(*recorded.before, recorded.speed, before);
    else
        before = then;
    const auto atRecordedSpeed = std::abs(recorded.speed - 1.0) <= sameSpeed;
    if (!atRecordedSpeed)
        presentAt(recorded.speed, presentAtSpeed);
    const auto& present = atRecordedSpeed ? presentAsRecorded : presentAtSpeed;

    const auto presentOutput = decibelsOf(presentSettings.outputGain);
    auto room = 0.0;
    for (std::size_t k = 0; k < answered.size(); ++k)
    {
        const auto louder = std::max({then[k], before[k], present[k] + presentOutput});
        room = std::min(room, louder + toleranceDecibels - (answered[k] + presentOutput));
    }
    return gainFactorOf(room);
}
} // namespace quorin::node_graph
