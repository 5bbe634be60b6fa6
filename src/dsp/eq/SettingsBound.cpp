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
} // namespace

void SettingsBound::prepare(double sampleRate) noexcept
{
    probes.prepare(sampleRate);
}

void SettingsBound::addFirstBank(const BankAState& settings, const Heard& heard, Curve& curve) const noexcept
{
    // Shelves and peaks as the audio heard them; low- and high-passes, which
    // only the first bank runs, as they were set.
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
            probes.multiplyByNode(type, set.frequency, set.quality, 1.0, magnitudes);
            for (std::size_t k = 0; k < curve.size(); ++k)
                curve[k] += 20.0 * std::log10(std::max(magnitudes[k], 1.0e-15));
        }
    }
}

void SettingsBound::addInverse(const Emphasis& heard, double pull, Curve& curve) const noexcept
{
    probes.addDecibels(heard.type, heard.frequency, heard.quality, -pull * heard.decibels, curve);
}

void SettingsBound::addTone(const ToneSetting& tone, Curve& curve) const noexcept
{
    probes.addDecibels(sFilterTypesEnum::lowShelf, Color::shelfFrequency, Color::shelfQuality, tone.lowShelfDb, curve);
    probes.addDecibels(sFilterTypesEnum::highShelf, Color::shelfFrequency, Color::shelfQuality, tone.highShelfDb, curve);
}

void SettingsBound::setPresent(const BankAState& settings, const std::array<NodeCourse, numNodes>& nodes,
                               const Pulls& pulls, const ToneSetting& tone) noexcept
{
    constexpr double settled = 1.0e18;
    Heard heard;
    for (std::size_t node = 0; node < heard.size(); ++node)
        heard[node] = nodes[node].at(settled);

    present.fill(decibelsOf(settings.inputGain));
    addFirstBank(settings, heard, present);
    for (std::size_t node = 0; node < heard.size(); ++node)
        addInverse(heard[node].main, pulls[node], present);
    presentTone.fill(0.0);
    addTone(tone, presentTone);
    for (std::size_t k = 0; k < present.size(); ++k)
        present[k] += presentTone[k];
    presentOutputDecibels = decibelsOf(settings.outputGain);
}

double SettingsBound::shareFor(const BankAState& recorded, double heardInputGain, const Heard& heard,
                               const Pulls& recordedPulls, const ToneSetting& recordedTone,
                               const Answers& answers) const noexcept
{
    if (!probes.isPrepared())
        return 1.0;

    // What the audio went through in front of the tape, then what the second
    // bank answers it with; and the setting it was recorded under, its input
    // gain arrived, as the second bank would have answered it then.
    Curve firstBank{};
    firstBank.fill(0.0);
    addFirstBank(recorded, heard, firstBank);
    Curve answered = firstBank, then = firstBank;
    const auto heardInput = decibelsOf(heardInputGain), recordedInput = decibelsOf(recorded.inputGain);
    for (std::size_t k = 0; k < answered.size(); ++k)
    {
        answered[k] += heardInput + presentTone[k];
        then[k] += recordedInput;
    }
    addTone(recordedTone, then);
    for (std::size_t node = 0; node < heard.size(); ++node)
    {
        for (const auto& section : {answers[node].main, answers[node].leaving})
            probes.addDecibels(section.type, section.frequency, section.quality, section.decibels, answered);
        addInverse(heard[node].main, recordedPulls[node], then);
        addInverse(heard[node].leaving, recordedPulls[node], then);
    }

    // Both settings and the answer, each with its output gain.
    const auto recordedOutput = decibelsOf(recorded.outputGain);
    auto room = 0.0;
    for (std::size_t k = 0; k < answered.size(); ++k)
    {
        const auto louder = std::max(then[k] + recordedOutput, present[k] + presentOutputDecibels);
        room = std::min(room, louder + toleranceDecibels - (answered[k] + presentOutputDecibels));
    }
    return gainFactorOf(room);
}
} // namespace quorin::node_graph
