#include "editor/ScaledArt.h"

#include "editor/ArtResampling.h"

#include <utility>

namespace quorin
{
namespace
{
// How often a sharp copy being made is looked for.
constexpr int pollMilliseconds = 10;
} // namespace

ScaledArt::ScaledArt(juce::Component& owner, Picture& picture, Fit fit, juce::Point<int> expectedSize)
    : mOwner(owner)
    , mPicture(picture)
    , mFit(fit)
{
    mPicture.addViewer();

    // A later window most likely shows the picture at the size shown already (a second instance, or
    // the window reopened), whose copy is kept: a level decoded for it would never be drawn, only
    // held. One shown at another size makes its copy at its first paint.
    if (expectedSize.x > 0 && expectedSize.y > 0 && !mPicture.keepsACopy())
    {
        mPicture.prepareFor(expectedSize);
        mPreparedSize = expectedSize;
    }
}

ScaledArt::~ScaledArt()
{
    dropPendingCopy();
    mPicture.removeViewer();
}

void ScaledArt::dropPendingCopy()
{
    if (mPending != nullptr)
        mPending->cancelled = true;
    mPending = nullptr;
}

bool ScaledArt::draw(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto shape = mPicture.getSize().toFloat();
    if (area.isEmpty() || shape.x <= 0.0f || shape.y <= 0.0f)
        return false;

    const auto placed = mFit == Fit::centred ? juce::RectanglePlacement(juce::RectanglePlacement::centred)
                                                   .appliedTo(juce::Rectangle<float>(shape.x, shape.y), area)
                                             : area;
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Point<int> size{juce::roundToInt(placed.getWidth() * scale),
                                juce::roundToInt(placed.getHeight() * scale)};
    if (size.x <= 0 || size.y <= 0)
        return false;

    const auto image = imageFor(size);

    // The size expected was not the size shown (a host that scales the window on a high-resolution
    // display, say): what was decoded for it would only be held.
    if (const auto prepared = std::exchange(mPreparedSize, {}); prepared != juce::Point<int>() && prepared != size)
        mPicture.cancelPreparationFor(prepared);

    if (!image.isValid())
        return false;

    // One pixel of the copy to one pixel of the screen, placed at the nearest whole pixel: a plain
    // copy of pixels.
    const juce::Graphics::ScopedSaveState state(g);
    g.setImageResamplingQuality(juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed(image, juce::AffineTransform::scale(placed.getWidth() / static_cast<float>(size.x),
                                                               placed.getHeight() / static_cast<float>(size.y))
                                      .translated(placed.getX(), placed.getY()));
    return true;
}

juce::Image ScaledArt::imageFor(juce::Point<int> size)
{
    const auto sizeChanged = size != mWantedSize;
    mWantedSize = size;

    const auto settle = [this](const juce::Image& sharp)
    {
        mSharp = sharp;
        mDraft = {};
        dropPendingCopy();
        stopTimer();
        return mSharp;
    };

    if (mSharp.getWidth() == size.x && mSharp.getHeight() == size.y)
        return settle(mSharp);
    if (auto copy = mPicture.findCopy(size); copy.isValid())
        return settle(copy);

    // The first paint: sharp at once.
    if (!mSharp.isValid() && !mDraft.isValid())
        return settle(mPicture.makeCopy(size));

    // The size on screen is changing: a quick stand-in, and the sharp copy once it stays put.
    if (sizeChanged || !mDraft.isValid())
    {
        dropPendingCopy();
        auto source = mPicture.findRoughSource(size);
        mDraft = art_resampling::nearest(source.isValid() ? source : mSharp, size.x, size.y);
        startTimer(settleMilliseconds);
    }
    return mDraft;
}

void ScaledArt::timerCallback()
{
    if (mPending == nullptr)
    {
        mPending = mPicture.makeCopyInBackground(mWantedSize);
        startTimer(pollMilliseconds);
        return;
    }

    if (!mPending->done)
        return;

    stopTimer();
    const auto made = std::exchange(mPending, nullptr);
    mSharp = made->image;
    mDraft = {};
    mPicture.keep(mSharp);
    mOwner.repaint();
}
} // namespace quorin
