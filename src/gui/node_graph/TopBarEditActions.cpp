/*
 * Carries out the top bar's group edits on the selected equaliser nodes. Each numeric action takes
 * the label's value minus the matching offset in the equaliser view as the wanted shift. A first
 * pass over the selection narrows that shift until every node can take it inside its range, and a
 * second pass writes each node's new value through `gestures`. Bypass and solo copy a button's
 * toggle state. GroupLabelGestures opens a drag gesture per selected node on press and closes the
 * same ones on release.
 */
#include "gui/node_graph/TopBarEditActions.h"

#include "gui/node_graph/ParameterEdits.h"

#include <cmath>
#include <utility>

namespace quorin::node_graph
{
namespace
{
// Visits nodes in index order, from 0 up to numNodes - 1, and calls `action` only on those the
// selection marks.
template<typename Action>
void forEachSelectedNode(NodeGraphParameters& parameters, Action&& action)
{
    for (int node = 0; node < numNodes; ++node)
        if (parameters.selection.isSelected(node))
            action(parameters.nodes[static_cast<size_t>(node)]);
}

// Adds one shift to the parameter of every selected node, limited so that none leaves its range.
void shiftAdditively(NodeGraphParameters& parameters, HeldGestures& gestures, ParameterOfNode parameterOfNode,
                     float shift)
{
    // Narrowing pass: each node clips current + shift to its range and keeps only the part that
    // fits, so the shift only moves towards zero. Example: a +6 dB gain shift, with one node at 20
    // dB in a range ending at 24 dB, becomes +4 dB, and every other selected node then also moves
    // by 4.
    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            const auto& parameter = *(node.*parameterOfNode);
                            const auto current = parameter.get();
                            shift = parameter.range.getRange().clipValue(current + shift) - current;
                        });

    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            auto& parameter = *(node.*parameterOfNode);
                            // The parameter's plain value is converted to 0 .. 1 before setHeld,
                            // as the bypass action below also passes 0 or 1.
                            gestures.setHeld(parameter, parameter.convertTo0to1(parameter.get() + shift));
                        });
}
} // namespace

void applyFrequencyEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float octaves)
{
    auto& parameters = equalizer.mNodeGraphParameters;
    // The label's number is the whole displacement since selection, and the offset is what has
    // already been applied, so the difference is the step still to take. Example: 1.5 octaves
    // typed with an offset of 1.0 gives a shift of 0.5, a factor of about 1.414.
    auto shift = octaves - equalizer.mFrequencyOffset;

    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            const auto current = node.frequency->get();
                            // Frequency moves by a ratio, so the clipped product is turned back
                            // into octaves. Example: a node at 16000 Hz in a range ending at 20000
                            // Hz, with a shift of 1 octave: 32000 clips to 20000, and the shift
                            // becomes log2(1.25), about 0.32.
                            const auto shifted = node.frequency->range.getRange().clipValue(current * std::exp2(shift));
                            shift = std::log2(shifted / current);
                        });

    // One factor for every node, so the nodes keep their frequency ratios to one another.
    const auto factor = std::exp2(shift);
    forEachSelectedNode(parameters,
                        [&](const NodeAudioParameters& node)
                        {
                            auto& frequency = *node.frequency;
                            gestures.setHeld(frequency, frequency.convertTo0to1(frequency.get() * factor));
                        });
}

void applyQualityEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float quality)
{
    shiftAdditively(equalizer.mNodeGraphParameters, gestures, &NodeAudioParameters::quality,
                    quality - equalizer.mQualityOffset);
}

void applyGainEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float decibels)
{
    shiftAdditively(equalizer.mNodeGraphParameters, gestures, &NodeAudioParameters::gain,
                    decibels - equalizer.mGainOffset);
}

void applyPullEdit(EqualizerComponent& equalizer, HeldGestures& gestures, float pull)
{
    shiftAdditively(equalizer.mNodeGraphParameters, gestures, &NodeAudioParameters::pull, pull - equalizer.mPullOffset);
}

// The button state is read once; a toggled-on button writes 1 to each selected node's bypass, and
// an off button writes 0.
void applyBypassClick(const juce::Button& bypassButton, NodeGraphParameters& parameters, HeldGestures& gestures)
{
    const auto bypassed = bypassButton.getToggleState();
    forEachSelectedNode(parameters, [&](const NodeAudioParameters& node)
                        { gestures.setHeld(*node.bypass, bypassed ? 1.0f : 0.0f); });
}

void applySoloState(const juce::Button& soloButton, NodeGraphParameters& parameters)
{
    // Writes the toggle state straight into soloNode, without going through a held gesture.
    parameters.soloNode = soloButton.getToggleState();
}

//==============================================================================
GroupLabelGestures::GroupLabelGestures(HeldGestures& heldGestures, NodeGraphParameters& nodeParameters,
                                       ParameterOfNode editedParameter)
    : gestures(heldGestures)
    , parameters(nodeParameters)
    , parameterOfNode(editedParameter)
{
}

// Nodes already marked as dragging are skipped, so a further press before release opens no second
// gesture on them.
void GroupLabelGestures::mouseDown(const juce::MouseEvent&)
{
    for (int node = 0; node < numNodes; ++node)
    {
        if (dragging[static_cast<size_t>(node)] || !parameters.selection.isSelected(node))
            continue;

        dragging[static_cast<size_t>(node)] = true;
        gestures.of(*(parameters.nodes[static_cast<size_t>(node)].*parameterOfNode)).beginDrag();
    }
}

// std::exchange clears each flag and returns its old value, so endDrag reaches exactly the nodes
// the press opened, whatever the selection is now.
void GroupLabelGestures::mouseUp(const juce::MouseEvent&)
{
    for (int node = 0; node < numNodes; ++node)
        if (std::exchange(dragging[static_cast<size_t>(node)], false))
            gestures.of(*(parameters.nodes[static_cast<size_t>(node)].*parameterOfNode)).endDrag();
}
} // namespace quorin::node_graph
