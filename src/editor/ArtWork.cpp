#include "editor/ArtWork.h"

#include <cstring>

namespace quorin::art_work
{
namespace
{
// The source as the decoder reads it: once a stop is asked for, it has ended. The decoder then
// fails at its next row, as on a file cut short, and gives no image.
class StoppableInput : public juce::InputStream
{
public:
    explicit StoppableInput(juce::InputStream& sourceToRead)
        : source(sourceToRead)
    {
    }

    juce::int64 getTotalLength() override { return source.getTotalLength(); }
    bool isExhausted() override { return stopped || source.isExhausted(); }
    juce::int64 getPosition() override { return source.getPosition(); }
    bool setPosition(juce::int64 position) override { return source.setPosition(position); }

    int read(void* destination, int maxBytes) override
    {
        stopped = stopped || stopRequested();
        if (!stopped)
            return source.read(destination, maxBytes);
        // The decoder takes the bytes it asked for whatever the count says: they are zeros.
        std::memset(destination, 0, static_cast<size_t>(std::max(0, maxBytes)));
        return 0;
    }

    bool wasStopped() const noexcept { return stopped; }

private:
    juce::InputStream& source;
    bool stopped = false;
};
} // namespace

bool stopRequested()
{
    const auto* job = juce::ThreadPoolJob::getCurrentThreadPoolJob();
    return job != nullptr && job->shouldExit();
}

juce::Image decodePng(juce::InputStream& source)
{
    StoppableInput input(source);
    auto image = juce::PNGImageFormat().decodeImage(input);
    return input.wasStopped() || stopRequested() ? juce::Image() : image;
}

Worker::~Worker()
{
    pool.removeAllJobs(true, -1);
}
} // namespace quorin::art_work
