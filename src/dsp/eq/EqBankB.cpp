#include "dsp/eq/EqBankB.h"

#include "dsp/Decibels.h"
#include "dsp/eq/EqBank.h"
#include "dsp/eq/EqNodeRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorin::node_graph
{
namespace
{
// Far enough along any course for every value to have arrived.
constexpr double settled = 1.0e18;

// Entries of a mixed run weighed per node: the two ends of the run's
// stretch of history and evenly spread ones between.
constexpr std::size_t weighedEntries = MixedReadsInverse::maximumReads / 4;

bool sameShape(const Emphasis& a, const Emphasis& b) noexcept
{
    return a.type == b.type && a.frequency == b.frequency && a.quality == b.quality;
}
} // namespace

void EqBankB::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    for (auto& pull : pulls)
        pull.reset(glideSamples(sampleRate));
    pullsKnown = false;
    for (auto& channel : states)
        channel = {};
    mixedReads.prepare(sampleRate);
    bound.prepare(sampleRate);
    for (auto& known : knownShares)
        known.valid = false;
    solo.prepare(spec);
}

void EqBankB::beginBlock(const NodeGraphParameters& nodes, const BankAHistory& history) noexcept
{
    auto presentChanged = !pullsKnown;
    const auto globalPull = static_cast<double>(nodes.globalPull->get());
    const auto& now = history.newest().course;
    for (std::size_t node = 0; node < pulls.size(); ++node)
    {
        // The pull acts on this bank only, at once, gliding; a bank just
        // prepared starts at the pulls as they stand.
        const auto pull = globalPull * static_cast<double>(nodes.nodes[node].pull->get());
        if (pullsKnown)
            pulls[node].setTargetValue(pull);
        else
            pulls[node].setCurrentAndTargetValue(pull);
        blockPulls[node] = pulls[node];
        presentChanged = presentChanged || presentTargets[node] != pull;
        presentTargets[node] = pull;
        present[node] = now.nodes[node].at(settled).main;
    }
    pullsKnown = true;

    // The shares known for the setting before no longer hold.
    presentChanged = presentChanged || now.settings != presentSettings;
    if (presentChanged)
    {
        presentSettings = now.settings;
        bound.setPresent(now.settings, now.nodes, presentTargets);
        for (auto& known : knownShares)
            known.valid = false;
    }
}

double EqBankB::pullFor(double heardDecibels, double recordedPull, double presentPull,
                        double presentSettingDecibels) noexcept
{
    // The node's emphasis as heard after this bank, in dB: the first bank's
    // gain less the share the pull takes out. The present pull may take the
    // audio on its way no further from its recorded setting than the louder
    // of that setting and the present one.
    const auto net = [heardDecibels](double pull) { return heardDecibels * (1.0 - pull); };
    const auto louder = std::max(net(recordedPull), presentSettingDecibels);
    if (net(presentPull) <= louder + 1.0e-9)
        return presentPull;

    const auto fitting = 1.0 - louder / heardDecibels;
    return std::clamp(fitting, std::min(presentPull, recordedPull), std::max(presentPull, recordedPull));
}

double EqBankB::presentSettingLike(std::size_t node, const Emphasis& heard) const noexcept
{
    // Where the node now has another shape, nothing of it is known to stand
    // where the heard one did.
    return sameShape(heard, present[node]) ? present[node].decibels * (1.0 - presentTargets[node]) : 0.0;
}

double EqBankB::presentPullFor(std::size_t node, const GlideCourse& recordedPull, double since,
                               const Glide& glide) const noexcept
{
    // Audio recorded since the pull last changed meets the pull exactly as it
    // glided then, in step with the nodes; older audio meets it as it glides now.
    return followsRecordedPull(node, recordedPull) ? recordedPull.at(since) : glide.getCurrentValue();
}

bool EqBankB::followsRecordedPull(std::size_t node, const GlideCourse& recordedPull) const noexcept
{
    return std::abs(static_cast<double>(recordedPull.to) - presentTargets[node]) <= 1.0e-6;
}

EqBankB::Section EqBankB::sectionFor(const Emphasis& inverse) const noexcept
{
    Section section;
    section.inverse = inverse;
    section.type = inverse.type;
    section.on = !inverse.isNone() &&
                 designNodeFilter(inverse.type, sampleRate, inverse.frequency, inverse.quality,
                                  gainFactorOf(inverse.decibels), section.coefficients);
    return section;
}

Emphasis EqBankB::inverseEmphasisOf(std::size_t node, const Emphasis& heard, double recordedPull,
                                    double presentPull) const noexcept
{
    const auto pull = pullFor(heard.decibels, recordedPull, presentPull, presentSettingLike(node, heard));
    return {heard.type, heard.frequency, heard.quality, -pull * heard.decibels};
}

EqBankB::Section EqBankB::inverseOf(std::size_t node, const Emphasis& heard, double recordedPull,
                                    double presentPull) const noexcept
{
    return sectionFor(inverseEmphasisOf(node, heard, recordedPull, presentPull));
}

EqBankB::NodeDesign EqBankB::designFor(std::size_t node, const HeardNode& heard, double recordedPull,
                                       double presentPull) const noexcept
{
    return {inverseOf(node, heard.main, recordedPull, presentPull),
            inverseOf(node, heard.leaving, recordedPull, presentPull)};
}

EqBankB::NodeDesign EqBankB::mixedDesign(std::size_t node, const HeardRun& run, const BankAHistory& history,
                                         double presentPull) const noexcept
{
    std::array<Emphasis, MixedReadsInverse::maximumReads> inverses;
    std::size_t count = 0;
    const auto addRead = [&](const Emphasis& heard, double recordedPull, double pull)
    {
        if (count < inverses.size())
            inverses[count++] = inverseEmphasisOf(node, heard, recordedPull, pull);
    };

    // Each entry's course runs from where it began to where it settles; its
    // values lie between the two.
    const auto entries = run.oldestAge - run.newestAge + 1;
    const auto weighed = std::min(entries, weighedEntries);
    for (std::size_t w = 0; w < weighed; ++w)
    {
        const auto stepsIn = weighed == 1 ? 0 : (w * (entries - 1) + (weighed - 1) / 2) / (weighed - 1);
        const auto& entry = history.entry(run.oldestAge - stepsIn);
        const auto& course = entry.course.nodes[node];
        const auto& pullCourse = entry.course.pulls[node];
        for (const auto since : {-1.0, settled})
        {
            const auto heard = course.at(since);
            const auto recordedPull = pullCourse.at(since);
            const auto pull = followsRecordedPull(node, pullCourse) ? recordedPull : presentPull;
            addRead(heard.main, recordedPull, pull);
            if (!heard.leaving.isNone())
                addRead(heard.leaving, recordedPull, pull);
        }
    }

    const auto choice = mixedReads.choose(inverses.data(), count);
    return {sectionFor(choice.first), sectionFor(choice.second)};
}

double EqBankB::outputShareAt(const BankAHistory::Entry& entry, double since,
                              const std::array<NodeDesign, numNodes>& designs) const noexcept
{
    SettingsBound::Heard heard;
    SettingsBound::Pulls recordedPulls;
    SettingsBound::Answers answers;
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        heard[node] = entry.course.nodes[node].at(since);
        recordedPulls[node] = entry.course.pulls[node].at(since);
        answers[node] = {designs[node].main.inverse, designs[node].leaving.inverse};
    }
    return bound.shareFor(entry.course.settings, heard, recordedPulls, answers);
}

bool EqBankB::isPresent(const HeardRun& run, const BankAHistory& history) const noexcept
{
    if (run.kind != HeardRun::Kind::resting || run.oldestAge != 0)
        return false;
    const auto& course = history.entry(0).course;
    for (std::size_t node = 0; node < numNodes; ++node)
        if (!followsRecordedPull(node, course.pulls[node]))
            return false;
    return true;
}

double EqBankB::outputShareOf(const HeardRun& run, const BankAHistory& history, const double* times,
                              const std::array<NodeDesign, numNodes>& designs,
                              const std::array<Glide, numNodes>& glides) noexcept
{
    if (isPresent(run, history))
        return 1.0;

    if (run.kind == HeardRun::Kind::resting)
    {
        // While no pull glides, the share of a resting run depends on its entry alone.
        const auto pullsRest =
            std::none_of(glides.begin(), glides.end(), [](const Glide& glide) { return glide.isSmoothing(); });
        const auto& entry = history.entry(run.oldestAge);
        if (pullsRest)
            for (const auto& known : knownShares)
                if (known.valid && known.time == entry.time)
                    return known.share;
        const auto share = outputShareAt(entry, settled, designs);
        if (pullsRest)
        {
            knownShares[nextKnownShare] = {entry.time, share, true};
            nextKnownShare = (nextKnownShare + 1) % knownShares.size();
        }
        return share;
    }

    if (run.kind == HeardRun::Kind::moving)
    {
        // Both ends of the stretch of the course the run heard, each met as the nodes met it.
        const auto& entry = history.entry(run.oldestAge);
        const auto stamp = static_cast<double>(entry.time);
        auto share = outputShareAt(entry, times[run.start] - stamp, designs);
        std::array<NodeDesign, numNodes> atEnd;
        const auto since = times[run.end - 1] - stamp;
        for (std::size_t node = 0; node < numNodes; ++node)
        {
            const auto& pullCourse = entry.course.pulls[node];
            atEnd[node] = designFor(node, entry.course.nodes[node].at(since), pullCourse.at(since),
                                    presentPullFor(node, pullCourse, since, glides[node]));
        }
        return std::min(share, outputShareAt(entry, since, atEnd));
    }

    // A mix: every entry weighed, from where its course began to where it settles.
    const auto entries = run.oldestAge - run.newestAge + 1;
    const auto weighed = std::min(entries, weighedEntries);
    auto share = 1.0;
    for (std::size_t w = 0; w < weighed; ++w)
    {
        const auto stepsIn = weighed == 1 ? 0 : (w * (entries - 1) + (weighed - 1) / 2) / (weighed - 1);
        const auto& entry = history.entry(run.oldestAge - stepsIn);
        for (const auto since : {-1.0, settled})
            share = std::min(share, outputShareAt(entry, since, designs));
    }
    return share;
}

void EqBankB::follow(NodeState& node, const NodeDesign& design) noexcept
{
    const auto take = [&node](const Section& section)
    {
        SectionState next;
        next.type = section.type;
        next.on = section.on;
        if (!section.on)
            return next;
        for (const auto* from : {&node.main, &node.leaving})
            if (from->on && from->type == section.type)
            {
                next.state[0] = from->state[0];
                next.state[1] = from->state[1];
                return next;
            }
        return next;
    };

    const NodeState next{take(design.main), take(design.leaving)};
    node = next;
}

void EqBankB::runConstant(std::size_t node, const NodeDesign& design, double* const* channels,
                          std::size_t numChannels, std::size_t firstChannel, std::size_t start,
                          std::size_t end) noexcept
{
    for (std::size_t c = 0; c < numChannels; ++c)
    {
        auto& state = states[firstChannel + c][node];
        if (state.main.on != design.main.on || state.main.type != design.main.type ||
            state.leaving.on != design.leaving.on || state.leaving.type != design.leaving.type)
            follow(state, design);

        auto* samples = channels[c];
        if (design.leaving.on)
        {
            const auto coefficients = design.leaving.coefficients;
            auto s1 = state.leaving.state[0], s2 = state.leaving.state[1];
            for (auto i = start; i < end; ++i)
                samples[i] = svfStep(coefficients, samples[i], s1, s2);
            state.leaving.state[0] = s1;
            state.leaving.state[1] = s2;
        }
        if (design.main.on)
        {
            const auto coefficients = design.main.coefficients;
            auto s1 = state.main.state[0], s2 = state.main.state[1];
            for (auto i = start; i < end; ++i)
                samples[i] = svfStep(coefficients, samples[i], s1, s2);
            state.main.state[0] = s1;
            state.main.state[1] = s2;
        }
    }
}

void EqBankB::process(juce::dsp::AudioBlock<double> block, std::size_t firstChannel, std::size_t numChannels,
                      HeardRuns& runs, const BankAHistory& history) noexcept
{
    if (!(sampleRate > 0.0))
        return;

    numChannels = std::min({numChannels, maximumChannels - std::min(firstChannel, maximumChannels),
                            block.getNumChannels() - std::min(firstChannel, block.getNumChannels())});
    std::array<double*, maximumChannels> channels{};
    for (std::size_t c = 0; c < numChannels; ++c)
        channels[c] = block.getChannelPointer(firstChannel + c);

    // Each group of channels hears the pulls glide from where the block began.
    auto glides = blockPulls;
    const auto* times = runs.times();
    std::array<NodeDesign, numNodes> designs;

    for (auto& run : runs)
    {
        const auto& entry = history.entry(run.oldestAge);
        const auto stamp = static_cast<double>(entry.time);
        const auto moving = run.kind == HeardRun::Kind::moving;
        const auto sinceAt = [&](std::size_t i) { return moving ? times[i] - stamp : settled; };

        // Which nodes must be designed again for every sample of the run:
        // those still on their way (in a moving run), and those whose pull glides.
        std::array<bool, numNodes> perSample{};
        auto anyPerSample = false;
        for (std::size_t node = 0; node < numNodes; ++node)
        {
            const auto& pullCourse = entry.course.pulls[node];
            const auto follows = followsRecordedPull(node, pullCourse);
            const auto since = sinceAt(run.start);
            const auto presentPull = presentPullFor(node, pullCourse, since, glides[node]);
            const auto& course = entry.course.nodes[node];
            if (run.kind == HeardRun::Kind::mixed)
            {
                designs[node] = mixedDesign(node, run, history, presentPull);
                continue;
            }

            designs[node] = designFor(node, course.at(since), pullCourse.at(since), presentPull);
            const auto lastSince = sinceAt(run.end - 1);
            const auto stillMoving = [lastSince](std::int32_t settlesAfter)
            { return lastSince + 1.0 < static_cast<double>(settlesAfter); };
            perSample[node] = (moving && (stillMoving(course.settlesAfter()) ||
                                          (follows && stillMoving(pullCourse.arrivesAfter())))) ||
                              (!follows && glides[node].isSmoothing());
            anyPerSample = anyPerSample || perSample[node];
        }
        run.outputShare = outputShareOf(run, history, times, designs, glides);

        if (!anyPerSample)
        {
            for (std::size_t node = 0; node < numNodes; ++node)
            {
                runConstant(node, designs[node], channels.data(), numChannels, firstChannel, run.start, run.end);
                glides[node].skip(static_cast<int>(run.end - run.start));
            }
            continue;
        }

        for (auto i = run.start; i < run.end; ++i)
        {
            for (std::size_t node = 0; node < numNodes; ++node)
            {
                glides[node].getNextValue();
                if (perSample[node])
                {
                    const auto since = sinceAt(i);
                    const auto& pullCourse = entry.course.pulls[node];
                    designs[node] = designFor(node, entry.course.nodes[node].at(since), pullCourse.at(since),
                                              presentPullFor(node, pullCourse, since, glides[node]));
                }
                runConstant(node, designs[node], channels.data(), numChannels, firstChannel, i, i + 1);
            }
        }
    }

    for (std::size_t c = 0; c < numChannels; ++c)
        for (auto& node : states[firstChannel + c])
            for (auto* section : {&node.main, &node.leaving})
            {
                snapToZero(section->state[0]);
                snapToZero(section->state[1]);
            }
}

void EqBankB::endBlock(NodeGraphParameters& nodes, juce::dsp::AudioBlock<double> block) noexcept
{
    for (auto& pull : pulls)
        pull.skip(static_cast<int>(block.getNumSamples()));

    const juce::dsp::ProcessContextReplacing<double> context(block);
    processSolo(nodes, solo, context);
}
} // namespace quorin::node_graph
