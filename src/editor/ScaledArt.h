#pragma once

#include "editor/Picture.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace quorin
{
// A large picture drawn into an area of a component, kept as a copy at the resolution the screen
// shows it, so that each paint is a plain copy of pixels rather than a resampling of the whole
// picture: the window art lies under the live spectrum, which repaints fifty times a second.
//
// The first paint gets the sharp copy at once. When the size on screen changes afterwards (the
// user drags the window's corner), a quick coarse copy stands in until the size has stayed put for
// a moment; then the sharp copy is made off the message thread and replaces it. Message thread
// only.
class ScaledArt : private juce::Timer
{
public:
    enum class Fit
    {
        centred,  // the picture's shape kept, as large as fits, centred
        stretched // the picture stretched over the whole area
    };

    // Draws `picture` for `owner`, which repaints when the sharp copy arrives. An `expectedSize`, the
    // size on screen the first paint is likely to ask for, starts decoding ahead of that paint
    // unless the picture keeps a copy already; what was decoded for it is let go of when the first
    // paint asks for another size.
    ScaledArt(juce::Component& owner, Picture& picture, Fit fit, juce::Point<int> expectedSize = {});
    ~ScaledArt() override;

    // Draws the picture into `area` (in the context's own units); false when there was nothing to
    // draw.
    bool draw(juce::Graphics& g, juce::Rectangle<float> area);

    // How long the size must stay put before the sharp copy is made.
    static constexpr int settleMilliseconds = 200;

    // Whether what was drawn last is the sharp copy (false while a coarse one stands in).
    bool isSharp() const noexcept { return !mDraft.isValid(); }

private:
    juce::Image imageFor(juce::Point<int> size);
    void dropPendingCopy();
    void timerCallback() override;

    juce::Component& mOwner;
    Picture& mPicture;
    const Fit mFit;

    juce::Image mSharp;
    juce::Image mDraft;
    juce::Point<int> mWantedSize;
    juce::Point<int> mPreparedSize; // until the first paint
    std::shared_ptr<Picture::PendingCopy> mPending;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaledArt)
};
} // namespace quorin
