#pragma once

#include "parameters/Config.h"
#include "parameters/Descriptors.h"
#include "parameters/TabManager.h"

#include <vector>

namespace quorin::node_graph
{
// A node's filter type; the value is the index of the node's type parameter.
enum sFilterTypesEnum
{
    lowPass = 0,
    lowShelf,
    peak,
    highShelf,
    highPass
};

inline constexpr int numNodes = 6;

// Default frequency in Hz of nodes 0 to 5.
inline constexpr float sDefaultFreqValues[numNodes] = {30.0f, 100.0f, 350.0f, 1200.0f, 4000.0f, 13000.0f};

// The empty selection (six false flags), built in the .cpp.
juce::var makeEmptySelection();

// The six host parameters of one equaliser node, declared once.
struct NodeDescriptor
{
    afw::parameters::ComboBoxDescriptor type;
    afw::parameters::SliderDescriptor<float> frequency;
    afw::parameters::SliderDescriptor<float> gain;
    afw::parameters::SliderDescriptor<float> quality;
    afw::parameters::SliderDescriptor<float> pull;
    afw::parameters::BooleanDescriptor bypass;

    // Texts of the filter types, in sFilterTypesEnum order: the choices of every type parameter and
    // of the view's type menus. A header constant, so any file's static objects find it built.
    static inline const juce::StringArray sFilterTypes{"LP", "LO SHELF", "PEAK", "HI SHELF", "HP"};
};

// The six-node equaliser: its node parameters, the names of its non-automatable state values, and
// the global pull, by which the equaliser's parameters find that parameter.
struct NodeGraphDescriptor
{
    // Builds the six nodes.
    NodeGraphDescriptor();

    // Appends the 36 node parameters to a layout in host order: node by node, and within a node
    // type, frequency, gain, quality, bypass, pull.
    void addToParameterLayout(juce::AudioProcessorValueTreeState::ParameterLayout& layout) const;

    // Index = node number.
    std::vector<NodeDescriptor> nodes;

    // The global pull is a main-tab parameter, declared there; the equaliser only refers to it.
    // Config.h comes first in every file that includes this header, so the main tab is built first.
    static inline const afw::parameters::SliderDescriptor<float>& pull =
        ConfigurationDescriptor::mainTab.sliders[ConfigurationDescriptor::MainTab::positions.slider("pull").index];

    static inline const afw::parameters::ValueDescriptor<bool> soloNode{"soloNode", "Solo Node", false};
    static inline const afw::parameters::ValueDescriptor<int> selectedFilter{"selectedFilter", "Selected Filter", -1};
    static inline const afw::parameters::ValueDescriptor<juce::var> selectedFilters{
        "selectedFilters", "Selected Filters", makeEmptySelection()};
    static inline const juce::Identifier& sSelectedTab = afw::parameters::TabManager::sSelectedTab;
};

// The equaliser's node declarations. One shared, constant instance; being a header constant it is
// built before any static object of a file that includes this header.
inline const NodeGraphDescriptor nodeGraphDescriptor;
} // namespace quorin::node_graph
