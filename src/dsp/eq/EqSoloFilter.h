#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace quorin::node_graph
{
// A bank's solo filter: while the solo switch is on it lets only the region
// of the selected node through. A low-pass (low-pass and low-shelf nodes), a
// high-pass (high-shelf and high-pass nodes) or, for a peak, a band of 1/Q
// octaves around the node frequency (a low-pass above it, a high-pass below).
// Designs are copied into coefficient objects made at construction, so
// designing never allocates.
class EqSoloFilter
{
public:
    EqSoloFilter() = default;

    // Keeps the sample rate for the designs and prepares one filter per
    // channel, with cleared state.
    void prepare(const juce::dsp::ProcessSpec& spec);

    // Designs the pair for a node (type index 0..4, frequency in Hz, quality);
    // the filters keep their state. Another type index designs nothing.
    void design(int typeIndex, float frequency, float quality);

    // Runs the designed stages over the block in place.
    void process(const juce::dsp::ProcessContextReplacing<double>& context) noexcept;

    // 1 for a low- or high-pass, 2 for a peak's band.
    int getNumStages() const noexcept { return soloStages; }

private:
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<double>, juce::dsp::IIR::Coefficients<double>>;

    std::array<Stage, 2> soloFilters;
    int soloStages = 1;
    juce::dsp::ProcessSpec soloSpec{};
};
} // namespace quorin::node_graph
