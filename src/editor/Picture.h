#pragma once

#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace quorin
{
// One piece of the editor's art, shared by every window of the process. It may be stored at
// several sizes ("levels"), each made from the largest by art_resampling::smooth, so that a copy
// for the screen made from the nearest larger level is the copy the largest would give, made with
// a fraction of the decoding and resampling.
//
// Levels are decoded off the message thread where possible (a worker thread of the process), and
// kept until a copy for the screen has been made from them: from then on the picture keeps that
// copy, for every window that shows the picture at that size, and decodes a level again when
// another size is wanted. A while after the last window has gone, it lets go of everything. The
// calls below are for the message thread.
class Picture : private juce::Timer
{
public:
    struct Level
    {
        juce::Point<int> size;
        std::function<juce::Image()> load; // called once, on any thread
    };

    // A level from an embedded PNG; its size is read from the PNG's header.
    static Level fromPng(const void* data, size_t numBytes);

    // `levels` from the smallest to the largest, kept for `keepMillisecondsUnseen` once nobody
    // shows the picture.
    explicit Picture(std::vector<Level> levels, int keepMillisecondsUnseen = 10000);
    ~Picture() override;

    // The largest level's size, which gives the picture its shape.
    juce::Point<int> getSize() const noexcept;

    // Starts decoding the level that a copy of `size` is made from, off the message thread.
    void prepareFor(juce::Point<int> size);

    // For a window that prepared for `size` and then showed the picture at another size: lets go of
    // the level prepared for it, unless a window shows that level as it is.
    void cancelPreparationFor(juce::Point<int> size);

    // Whether a copy made for the screen is kept (a window shows it, or did a moment ago).
    bool keepsACopy() const noexcept { return mKeptCopy.isValid(); }

    // A copy of `size` when it is at hand without work: the copy kept, or a level of that very
    // size already decoded. Otherwise an invalid image.
    juce::Image findCopy(juce::Point<int> size) const;

    // A copy of `size`, made now if it is not at hand, from a level decoded now if need be (or
    // waited for, when the worker is decoding it). It becomes the copy kept.
    juce::Image makeCopy(juce::Point<int> size);

    // The level a copy of `size` is made from when it is decoded, else the largest decoded level,
    // else an invalid image; never waits. What a quick stand-in can be made from.
    juce::Image findRoughSource(juce::Point<int> size);

    // A copy being made off the message thread.
    struct PendingCopy
    {
        explicit PendingCopy(juce::Point<int> s)
            : size(s)
        {
        }

        const juce::Point<int> size;
        std::atomic<bool> cancelled{false};
        std::atomic<bool> done{false};
        juce::Image image; // set before `done`
    };

    // Makes a copy of `size` on the worker thread; read it once `done` holds and hand it to keep().
    std::shared_ptr<PendingCopy> makeCopyInBackground(juce::Point<int> size);

    // Keeps `copy`, in place of the copy kept before, and lets go of the level it was made from.
    void keep(const juce::Image& copy);

    // How many levels are decoded and held at the moment.
    int countDecodedLevels() const;

    // Whoever shows the picture says so, for as long as it does.
    void addViewer();
    void removeViewer();

private:
    struct Slot;

    void timerCallback() override;
    void forget();
    size_t levelIndexFor(juce::Point<int> size) const;

    const std::vector<Level> mLevels;
    const int mKeepMillisecondsUnseen;
    std::vector<std::shared_ptr<Slot>> mSlots;
    juce::Image mKeptCopy;
    int mNumViewers = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Picture)
};
} // namespace quorin
