/*
 * Paints one equaliser dot and passes each of its mouse events to its parent component, so that
 * the parent alone handles presses, drags, releases, double-clicks and wheel steps. The paint
 * takes size and colours from the selected, solo, bypassed and hovered flags.
 */
#include "gui/node_graph/HorizonHandle.h"

#include "gui/ComponentProperties.h"

namespace quorin::node_graph
{
namespace
{
// The dot's ring sits inside its bounds by this share of its size, leaving room for the selected
// dot, which is drawn one pixel larger on every side.
constexpr double insetPerSize = 0.28411 / 1.75;

// Clamps width and height at zero, so a dot too small for its inset draws an empty ellipse rather
// than one of negative size.
juce::Rectangle<float> withoutNegativeSize(juce::Rectangle<float> box)
{
    return box.withSize(juce::jmax(0.0f, box.getWidth()), juce::jmax(0.0f, box.getHeight()));
}
} // namespace

HorizonHandle::HorizonHandle() = default;

void HorizonHandle::mouseDown(const juce::MouseEvent& e)
{
    // The event goes on unchanged, still naming this dot as its component, which is how the parent
    // tells which node was hit; without a parent it is dropped.
    if (auto* parent = getParentComponent())
        parent->mouseDown(e);
}

void HorizonHandle::mouseDrag(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDrag(e);
}

void HorizonHandle::mouseUp(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseUp(e);
}

void HorizonHandle::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (auto* parent = getParentComponent())
        parent->mouseDoubleClick(e);
}

void HorizonHandle::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (auto* parent = getParentComponent())
        parent->mouseWheelMove(e, wheel);
}

void HorizonHandle::paint(juce::Graphics& g)
{
    // A 16-pixel dot gives an inset of about 2.6 px, so the full ring is about 10.8 px wide and
    // the inner one about 8.8 px.
    const auto inset = static_cast<float>(juce::jmin(getWidth(), getHeight()) * insetPerSize);
    const auto full = withoutNegativeSize(
        {inset, inset, static_cast<float>(getWidth()) - 2.0f * inset, static_cast<float>(getHeight()) - 2.0f * inset});
    const auto inner =
        withoutNegativeSize({full.getX() + 1.0f, full.getY() + 1.0f, full.getWidth() - 2.0f, full.getHeight() - 2.0f});

    auto fill = mIdleColour;
    auto outline = mIdleBorderColour;
    // Solo colours apply only to a selected dot; an unselected dot keeps its idle colours whatever
    // mSolo holds.
    if (mSelected)
    {
        fill = mSolo ? colours::GRAPH_DOT_SOLO : mActiveColour;
        outline = mSolo ? colours::GRAPH_DOT_SOLO_BORDER : mActiveBorderColour;
    }

    const auto& box = mSelected ? full : inner;

    // A bypassed dot is drawn as an outline only.
    if (!mBypassed)
    {
        g.setColour(fill);
        g.fillEllipse(box);
    }

    g.setColour(outline);
    g.drawEllipse(box, 1.0f);

    // Hover shows only on unselected dots, as a half-transparent fill over the inner circle.
    if (getFlag(*this, sHoveredIdentifier) && !mSelected)
    {
        g.setColour(colours::hover_fill.withAlpha(static_cast<juce::uint8>(0x80)));
        g.fillEllipse(inner);
    }
}
} // namespace quorin::node_graph
