/*
 * Keeps the equaliser's runtime state. NodeSelection edits the per-node flag array through a bound
 * juce::Value. NodeGraphParameters looks up each node's host parameters once, binds the solo
 * switch and the selection to the state's non-audio child, and republishes both as atomics.
 * Construction, every rebinding and every change to either value end in updateAudioSnapshot, the
 * only place the snapshots read by the audio thread are written. When the host replaces the state
 * tree, valueTreeRedirected rebinds to the new tree's child and refreshes the snapshots.
 */
#include "parameters/NodeGraphParameters.h"

#include "parameters/NonAudioParameters.h"

#include <algorithm>

namespace quorin::node_graph
{
namespace
{
// Only a var holding the bool true counts; an int 1, a string or a void entry reads as not
// selected.
bool isSelectedFlag(const juce::var& flag)
{
    return flag.isBool() && static_cast<bool>(flag);
}

// A fresh array of six false flags.
juce::Array<juce::var> noNodeSelected()
{
    // getArray() is non-null here because makeEmptySelection returns a var holding an array; the
    // array is copied out.
    return *makeEmptySelection().getArray();
}

template<typename ParameterType>
ParameterType* findParameter(juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    // Null when the id is missing from the state or names a parameter of another type.
    return dynamic_cast<ParameterType*>(state.getParameter(id));
}
} // namespace

juce::Array<juce::var> NodeSelection::getFlags() const
{
    const auto current = value.getValue();
    if (const auto* flags = current.getArray())
        return *flags;

    return {};
}

void NodeSelection::set(int node, bool selected)
{
    // Edit a copy: the property's array is shared, and changing it in place would bypass the tree
    // and its listeners.
    const auto current = value.getValue();
    // A property that holds no array starts from six false flags, so the first set on a fresh tree
    // writes the whole array.
    auto flags = current.isArray() ? *current.getArray() : noNodeSelected();

    // An index outside the array, e.g. -1 or 6 with six flags, leaves the property untouched and
    // notifies no one.
    if (!juce::isPositiveAndBelow(node, flags.size()))
        return;

    flags.set(node, selected);
    // Writing the new array reaches NodeGraphParameters::valueChanged, which refreshes the
    // selected-index snapshot.
    value.setValue(flags);
}

bool NodeSelection::isSelected(int node) const
{
    const auto flags = getFlags();
    return juce::isPositiveAndBelow(node, flags.size()) && isSelectedFlag(flags.getReference(node));
}

void NodeSelection::reset()
{
    value.setValue(noNodeSelected());
}

int NodeSelection::getNumSelected() const
{
    const auto flags = getFlags();
    return static_cast<int>(std::count_if(flags.begin(), flags.end(), isSelectedFlag));
}

int NodeSelection::getSelectedIndex() const
{
    const auto flags = getFlags();
    // Scans from node 0, so flags {false, true, true, false, false, false} give 1, not 2.
    const auto* first = std::find_if(flags.begin(), flags.end(), isSelectedFlag);
    return first == flags.end() ? -1 : static_cast<int>(first - flags.begin());
}

NodeGraphParameters::NodeGraphParameters(juce::AudioProcessorValueTreeState& state)
    : apvts(&state)
{
    // Linking happens before the listeners are added, so the first binding notifies nothing;
    // linkValues sets the snapshots itself.
    auto tree = afw::parameters::getOrCreateNonAudioParameters(state.state);
    linkValues(tree);

    state.state.addListener(this);
    selection.getValueObject().addListener(this);
    soloNode.addListener(this);

    // Stays null if the state lacks the global pull or holds it as another parameter type.
    globalPull = findParameter<juce::AudioParameterFloat>(state, NodeGraphDescriptor::pull.id);

    nodes.reserve(nodeGraphDescriptor.nodes.size());
    // Pointers are kept in descriptor order, so nodes[i] belongs to node i; a missing parameter
    // leaves its pointer null.
    for (const auto& node : nodeGraphDescriptor.nodes)
    {
        NodeAudioParameters parameters;
        parameters.frequency = findParameter<juce::AudioParameterFloat>(state, node.frequency.id);
        parameters.quality = findParameter<juce::AudioParameterFloat>(state, node.quality.id);
        parameters.gain = findParameter<juce::AudioParameterFloat>(state, node.gain.id);
        parameters.type = findParameter<juce::AudioParameterChoice>(state, node.type.id);
        parameters.bypass = findParameter<juce::AudioParameterBool>(state, node.bypass.id);
        parameters.pull = findParameter<juce::AudioParameterFloat>(state, node.pull.id);
        nodes.push_back(parameters);
    }

    updateAudioSnapshot();
}

NodeGraphParameters::~NodeGraphParameters()
{
    // Unregisters from the same three objects the constructor registered with, which needs apvts
    // still alive.
    apvts->state.removeListener(this);
    selection.getValueObject().removeListener(this);
    soloNode.removeListener(this);
}

NodeParameters NodeGraphParameters::getNodeParameters(int node) const noexcept
{
    jassert(juce::isPositiveAndBelow(node, static_cast<int>(nodes.size())));
    const auto& parameters = nodes[static_cast<size_t>(node)];

    // The five values are read one after another, so the record is not taken at a single instant.
    return {parameters.frequency->get(), parameters.quality->get(), parameters.gain->get(), parameters.type->getIndex(),
            parameters.bypass->get()};
}

juce::Range<float> NodeGraphParameters::getDbRange() const
{
    const auto& range = nodes.front().gain->range;
    // jmax keeps the end no lower than the start; the -24 to 24 dB gain range comes back
    // unchanged.
    return {range.start, juce::jmax(range.start, range.end)};
}

void NodeGraphParameters::linkValues(juce::ValueTree& tree)
{
    // Holding the child keeps it referenced while the two values are bound to it.
    nonAudioTree = tree;

    // referTo keeps this object's listener registrations and notifies them when the source changes.
    soloNode.referTo(tree.getPropertyAsValue(NodeGraphDescriptor::soloNode.id, nullptr));
    selection.getValueObject().referTo(tree.getPropertyAsValue(NodeGraphDescriptor::selectedFilters.id, nullptr));

    // Refreshes both snapshots from the newly bound properties, so they reflect this tree before
    // the call returns.
    updateAudioSnapshot();
}

void NodeGraphParameters::valueTreeRedirected(juce::ValueTree& redirectedTree)
{
    // A replacement tree without the non-audio child gets one here, so the values have a property
    // to bind to.
    auto tree = afw::parameters::getOrCreateNonAudioParameters(redirectedTree);
    linkValues(tree);
}

void NodeGraphParameters::valueChanged(juce::Value&)
{
    // Both the solo value and the selection value land here; the argument is ignored because both
    // snapshots are recomputed.
    updateAudioSnapshot();
}

void NodeGraphParameters::updateAudioSnapshot()
{
    // A void solo property reads false; the release stores pair with the acquire loads of the two
    // snapshot getters.
    soloNodeSnapshot.store(static_cast<bool>(soloNode.getValue()), std::memory_order_release);
    selectedIndexSnapshot.store(selection.getSelectedIndex(), std::memory_order_release);
}
} // namespace quorin::node_graph
