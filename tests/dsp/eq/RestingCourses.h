#pragma once

#include "dsp/eq/BankAHistory.h"
#include "dsp/eq/EqNodeRules.h"
#include "dsp/eq/NodeCourse.h"
#include "dsp/eq/SettingsBound.h"

#include <array>

namespace test
{
// A first bank at rest on `nodes`, as its history records it: every node
// arrived, its pull (global times its own) at `pull`.
inline quorin::node_graph::BankACourse
restingCourse(const std::array<quorin::node_graph::NodeParameters, quorin::node_graph::numNodes>& nodes, double pull,
              double inputGain = 1.0, double outputGain = 1.0, quorin::node_graph::ToneSetting tone = {})
{
    using namespace quorin::node_graph;
    BankACourse course;
    course.settings.nodes = nodes;
    course.settings.inputGain = inputGain;
    course.settings.outputGain = outputGain;
    course.tone = tone;
    course.inputGain = GlideCourse::resting(inputGain);
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        const auto& set = nodes[node];
        const auto type = static_cast<sFilterTypesEnum>(set.type);
        course.nodes[node] =
            set.bypass ? NodeCourse::none() : NodeCourse::restingAt(type, set.frequency, set.quality, set.gain);
        course.pulls[node] = GlideCourse::resting(pull);
    }
    return course;
}

// What audio recorded under `course` heard at `speed`, resting.
inline quorin::node_graph::SettingsBound::Recorded restingRecord(const quorin::node_graph::BankACourse& course,
                                                                 double speed = 1.0)
{
    using namespace quorin::node_graph;
    SettingsBound::Recorded recorded;
    recorded.course = &course;
    recorded.inputGain = course.settings.inputGain;
    recorded.speed = speed;
    for (std::size_t node = 0; node < numNodes; ++node)
    {
        recorded.heard[node] = scaled(course.nodes[node].at(settledSince), speed);
        recorded.pulls[node] = course.pulls[node].at(settledSince);
    }
    return recorded;
}

// The second bank's answer to `recorded` with every node pulled by `pull`.
inline quorin::node_graph::SettingsBound::Answers
answersFor(const quorin::node_graph::SettingsBound::Recorded& recorded, double pull)
{
    using namespace quorin::node_graph;
    SettingsBound::Answers answers;
    const auto inverse = [pull](Emphasis heard)
    {
        heard.decibels = pulledGainDecibels(heard.decibels, pull, 1.0);
        return heard;
    };
    for (std::size_t node = 0; node < numNodes; ++node)
        answers[node] = {inverse(recorded.heard[node].main), inverse(recorded.heard[node].leaving)};
    return answers;
}
} // namespace test
