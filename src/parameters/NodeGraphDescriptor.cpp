/*
 * Builds the declarations of the six equaliser nodes and hands them to a parameter layout.
 * makeNodeDescriptor fills one NodeDescriptor per node from makeSlider and the display helpers. It
 * names each parameter by appending the node index to a fixed id stem. The constructor calls it
 * for nodes 0 to 5 in order, so nodes[i] carries suffix i. addToParameterLayout turns each record
 * into a host parameter through descriptorToParameter, and makeEmptySelection supplies the default
 * of the selection property.
 */
#include "parameters/NodeGraphDescriptor.h"

#include "parameters/ParameterCreation.h"

namespace quorin::node_graph
{
namespace
{
// The display sets are made on demand, not kept as file statics: the header constants built from
// them may be initialised from another file before this file's statics exist.
afw::parameters::SliderValueDisplayParameters frequencyDisplay()
{
    return {afw::parameters::freqToString, afw::parameters::stringToFreq, {}};
}

// Percent text without a unit suffix: hosts and the node editor show the bare number.
afw::parameters::SliderValueDisplayParameters pullDisplay()
{
    return {afw::parameters::value2PercentageString<1>, afw::parameters::percentageString2value, {}};
}

// A gain shows a bare number of decibels, and takes one typed with its unit too.
afw::parameters::SliderValueDisplayParameters gainDisplay()
{
    return {afw::parameters::value2string<1, -1000000000>, afw::parameters::decibelString2value, {}};
}

// One name fills both label and name, so the host name and the shown label of these sliders match;
// the display functions are moved in, so each slider keeps its own copy.
afw::parameters::SliderDescriptor<float> makeSlider(const juce::String& id, const juce::String& name,
                                                    juce::NormalisableRange<float> range, float defaultValue,
                                                    afw::parameters::SliderValueDisplayParameters display)
{
    afw::parameters::SliderDescriptor<float> slider;
    slider.id = id;
    slider.label = name;
    slider.name = name;
    slider.range = std::move(range);
    slider.defaultValue = defaultValue;
    slider.displayParameters = std::move(display);
    return slider;
}

NodeDescriptor makeNodeDescriptor(int node)
{
    const juce::String index(node);
    // For node 2, nameOf(" - Gain") gives "Filter 2 - Gain", and the ids below become
    // "filterType2", "filterFreq2" and so on; the index suffix keeps ids distinct across the six
    // nodes.
    const auto nameOf = [&index](const char* ending) { return "Filter " + index + ending; };

    NodeDescriptor descriptor;

    descriptor.type.id = "filterType" + index;
    descriptor.type.name = nameOf(" - Type");
    descriptor.type.choices = NodeDescriptor::sFilterTypes;
    // Every node starts as a peak filter, whatever its index.
    descriptor.type.defaultIndex = peak;

    // The default is looked up by node, e.g. node 3 starts at 1200 Hz, so node must stay below
    // numNodes.
    descriptor.frequency =
        makeSlider("filterFreq" + index, nameOf(" - Frequency"), afw::parameters::makeFrequencyRange(20.0f, 20000.0f),
                   sDefaultFreqValues[node], frequencyDisplay());
    // Gain is linear (skew 1) from -24 to 24 dB in 0.01 steps and starts at 0 dB; getDbRange reads
    // this range back from node 0.
    descriptor.gain =
        makeSlider("filterGain" + index, nameOf(" - Gain"), {-24.0f, 24.0f, 0.01f, 1.0f}, 0.0f, gainDisplay());
    // Quality runs from 0.2 to 5 in 0.01 steps with skew 0.8 and starts at 0.707.
    descriptor.quality = makeSlider("filterQual" + index, nameOf(" - Quality"), {0.2f, 5.0f, 0.01f, 0.8f}, 0.707f,
                                    afw::parameters::sDefaultDisplayParams);
    // Pull spans sNormalisedRange and starts at 1.
    descriptor.pull =
        makeSlider("pull" + index, nameOf(" - Pull"), afw::parameters::sNormalisedRange, 1.0f, pullDisplay());

    descriptor.bypass.id = "^filterBypass" + index;
    descriptor.bypass.label = nameOf(" - Bypass");
    descriptor.bypass.name = nameOf(" - Bypass");

    return descriptor;
}
} // namespace

juce::var makeEmptySelection()
{
    juce::Array<juce::var> flags;
    // Inserts numNodes false entries at index 0; the var returned holds that array, which
    // NodeSelection reads as nothing selected.
    flags.insertMultiple(0, false, numNodes);
    return flags;
}

NodeGraphDescriptor::NodeGraphDescriptor()
{
    nodes.reserve(numNodes);

    for (int node = 0; node < numNodes; ++node)
        nodes.push_back(makeNodeDescriptor(node));
}

void NodeGraphDescriptor::addToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout) const
{
    using afw::parameters::descriptorToParameter;

    for (const auto& node : nodes)
        layout.add(descriptorToParameter(node.type), descriptorToParameter(node.frequency),
                   descriptorToParameter(node.gain), descriptorToParameter(node.quality),
                   descriptorToParameter(node.bypass), descriptorToParameter(node.pull));
}
} // namespace quorin::node_graph
