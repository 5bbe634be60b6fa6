#include "editor/Picture.h"

#include "editor/ArtResampling.h"
#include "editor/ArtWork.h"
#include "gui/SharedUntilShutdown.h"

#include <algorithm>
#include <cstring>

namespace quorin
{
namespace
{
// The process's one thread for decoding and resampling art, so that the message thread does not.
juce::ThreadPool& worker()
{
    return afw::gui::SharedUntilShutdown<art_work::Worker>::get().pool;
}

// Width and height from a PNG's header; nothing when the data is no PNG.
juce::Point<int> pngSize(const void* data, size_t numBytes)
{
    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (data == nullptr || numBytes < 24 || std::memcmp(bytes, signature, sizeof(signature)) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return {};

    const auto bigEndian = [bytes](size_t at)
    { return static_cast<int>(juce::ByteOrder::bigEndianInt(bytes + at) & 0x7fffffff); };
    return {bigEndian(16), bigEndian(20)};
}
} // namespace

// One level's decoded image, shared with the worker. Whoever comes first decodes it: the worker
// when it gets to its job, or the message thread when it needs the image before that.
struct Picture::Slot
{
    enum State
    {
        idle,
        queued,
        decoding,
        ready
    };

    explicit Slot(const std::function<juce::Image()>& loader)
        : load(loader)
    {
    }

    bool queue()
    {
        int expected = idle;
        return state.compare_exchange_strong(expected, queued);
    }

    bool claim()
    {
        for (const int from : {idle, queued})
        {
            int expected = from;
            if (state.compare_exchange_strong(expected, decoding))
                return true;
        }
        return false;
    }

    void decode()
    {
        image = load();
        state = ready;
        decoded.signal();
    }

    bool isIdle() const { return state == idle; }
    bool isReady() const { return state == ready; }

    juce::Image get()
    {
        if (!isReady())
        {
            if (claim())
                decode();
            else
                decoded.wait();
        }
        return image;
    }

    const std::function<juce::Image()> load;
    std::atomic<int> state{idle};
    juce::Image image; // written once, before `state` becomes ready
    juce::WaitableEvent decoded{true};
};

Picture::Level Picture::fromPng(const void* data, size_t numBytes)
{
    return {pngSize(data, numBytes), [data, numBytes]
            {
                juce::MemoryInputStream source(data, numBytes, false);
                return art_work::decodePng(source);
            }};
}

Picture::Picture(std::vector<Level> levels, int keepMillisecondsUnseen)
    : mLevels(std::move(levels))
    , mKeepMillisecondsUnseen(keepMillisecondsUnseen)
{
    jassert(!mLevels.empty());
    forget();
}

Picture::~Picture() = default;

juce::Point<int> Picture::getSize() const noexcept
{
    return mLevels.empty() ? juce::Point<int>() : mLevels.back().size;
}

size_t Picture::levelIndexFor(juce::Point<int> size) const
{
    for (size_t i = 0; i < mLevels.size(); ++i)
        if (mLevels[i].size.x >= size.x && mLevels[i].size.y >= size.y)
            return i;
    return mLevels.empty() ? 0 : mLevels.size() - 1;
}

void Picture::prepareFor(juce::Point<int> size)
{
    if (mSlots.empty())
        return;

    auto slot = mSlots[levelIndexFor(size)];
    if (slot->queue())
        worker().addJob(
            [slot]
            {
                if (slot->claim())
                    slot->decode();
            });
}

void Picture::cancelPreparationFor(juce::Point<int> size)
{
    if (mSlots.empty())
        return;

    // A decoding still under way finishes into the slot let go of, and goes with it.
    const auto index = levelIndexFor(size);
    auto& slot = mSlots[index];
    const auto shownAsItIs = slot->isReady() && slot->image.getReferenceCount() > 1;
    if (!slot->isIdle() && !shownAsItIs)
        slot = std::make_shared<Slot>(mLevels[index].load);
}

juce::Image Picture::findCopy(juce::Point<int> size) const
{
    if (mKeptCopy.isValid() && mKeptCopy.getWidth() == size.x && mKeptCopy.getHeight() == size.y)
        return mKeptCopy;

    if (mSlots.empty())
        return {};
    const auto index = levelIndexFor(size);
    if (mLevels[index].size == size && mSlots[index]->isReady())
        return mSlots[index]->image;
    return {};
}

juce::Image Picture::makeCopy(juce::Point<int> size)
{
    if (auto copy = findCopy(size); copy.isValid() || mSlots.empty())
        return copy;

    const auto index = levelIndexFor(size);
    const auto source = mSlots[index]->get();
    keep(source.isValid() ? art_resampling::smooth(source, size.x, size.y) : juce::Image());
    return mKeptCopy;
}

juce::Image Picture::findRoughSource(juce::Point<int> size)
{
    if (mSlots.empty())
        return {};

    prepareFor(size);
    if (const auto& slot = mSlots[levelIndexFor(size)]; slot->isReady())
        return slot->image;

    for (auto slot = mSlots.rbegin(); slot != mSlots.rend(); ++slot)
        if ((*slot)->isReady())
            return (*slot)->image;
    return {};
}

std::shared_ptr<Picture::PendingCopy> Picture::makeCopyInBackground(juce::Point<int> size)
{
    auto pending = std::make_shared<PendingCopy>(size);
    if (mSlots.empty())
        return pending;

    worker().addJob(
        [pending, slot = mSlots[levelIndexFor(size)]]
        {
            if (pending->cancelled)
                return;
            const auto source = slot->get();
            if (source.isValid())
                pending->image = art_resampling::smooth(source, pending->size.x, pending->size.y);
            pending->done = true;
        });
    return pending;
}

void Picture::keep(const juce::Image& copy)
{
    mKeptCopy = copy;

    // What the screen shows is in the copy now; the level it came from is decoded again when a
    // copy of another size is wanted.
    if (copy.isValid() && !mSlots.empty())
    {
        const auto index = levelIndexFor({copy.getWidth(), copy.getHeight()});
        if (mSlots[index]->isReady())
            mSlots[index] = std::make_shared<Slot>(mLevels[index].load);
    }
}

int Picture::countDecodedLevels() const
{
    return static_cast<int>(
        std::count_if(mSlots.begin(), mSlots.end(), [](const auto& slot) { return slot->isReady(); }));
}

void Picture::addViewer()
{
    ++mNumViewers;
    stopTimer();
}

void Picture::removeViewer()
{
    jassert(mNumViewers > 0);
    if (--mNumViewers == 0)
        startTimer(mKeepMillisecondsUnseen);
}

void Picture::timerCallback()
{
    stopTimer();
    if (mNumViewers == 0)
        forget();
}

void Picture::forget()
{
    mKeptCopy = {};
    // A job still decoding into an old slot finishes there, and the slot goes with it.
    mSlots.clear();
    for (const auto& level : mLevels)
        mSlots.push_back(std::make_shared<Slot>(level.load));
}
} // namespace quorin
