#pragma once

// The check of every block a VST 3 host hands to JUCE's wrapper, called from the
// block splitter (src/plugin/wrapper/Vst3BlockSplitter.h) before anything of the
// block is read.

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <atomic>
#include <vector>

namespace quorin::wrapper
{
// JUCE's wrapper reads a block's bus arrays and channel pointers as the host's
// counts say, and writes the processor's output through them: a host whose
// counts lie (an array missing where a count says there are buses, a negative
// count, more buses or channels than were arranged, a missing channel) made it
// read and write through null or stray pointers. And it reads the samples as
// the sample size that was set up, whatever size the block's buffers hold.
//
// A block passes when its sample size is the one set up, its length one a
// real host sends, and its buses are what was arranged: as many as the
// processor has or fewer, an array wherever a count names buses, each bus with
// no more channels than its layout, and a pointer for each channel of a bus the
// processor runs. A bus without a channel array gives no channels whatever
// count it names, as JUCE reads hosts that name more buses than they fill; a
// bus the processor does not run may leave its channels out.
//
// A block of no samples is a flush, which hosts send to hand over parameter
// changes alone, often with the channel pointers of its buses left empty: it
// passes whatever its buses say, as the wrapper reads and writes no audio of
// it, only its parameter changes.
//
// Which buses run is what the processor has switched on at the time of the
// block: some hosts switch a bus (the side-chain) off or on again while the
// plug-in is active, and then hand over no channels for it while it is off.
class Vst3BlockCheck
{
public:
    // Where the wrapper prepares (never on the audio thread): the buses as
    // arranged, the sample size set up and the prepared block size. Until then
    // no block passes.
    void prepare(int maxBlockSize, const juce::AudioProcessor& processor);

    // Where the wrapper has switched a bus of the processor on or off (on the
    // host's thread, prepared or not): takes which buses the processor runs now.
    void followRunningBuses(const juce::AudioProcessor& processor) noexcept;

    bool accepts(const Steinberg::Vst::ProcessData& data) const noexcept;

private:
    struct ArrangedBus
    {
        int numChannels = 0;
        // Switched on the host's thread, read on the audio thread.
        std::atomic<bool> running{false};
    };
    using ArrangedBuses = std::vector<ArrangedBus>;

    static void arrange(ArrangedBuses& arranged, const juce::AudioProcessor& processor, bool isInput);
    static void followRunning(ArrangedBuses& arranged, const juce::AudioProcessor& processor, bool isInput) noexcept;
    static bool busesFit(const Steinberg::Vst::AudioBusBuffers* buses, Steinberg::int32 numBuses,
                         const ArrangedBuses& arranged) noexcept;

    bool prepared = false;
    Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
    ArrangedBuses inputs, outputs;
};
} // namespace quorin::wrapper
