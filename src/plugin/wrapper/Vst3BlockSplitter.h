#pragma once

// The long-block mend of JUCE's VST3 wrapper, called from the lines our patch
// adds to a copy of it (cmake/wrapper-mends/juce_VST3_Wrapper.patch).

#include "plugin/HeldHostValues.h"
#include "plugin/StreamClock.h"
#include "plugin/wrapper/Vst3BlockCheck.h"
#include "plugin/wrapper/Vst3GridChanges.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace quorin::wrapper
{
// Hosts do send blocks longer than the maximum they prepared the plug-in for
// (offline renders, hosts with blocks of varying size), and JUCE's wrapper
// copies every block into buffers of the prepared size before the processor is
// reached. JUCE's wrapper also takes each parameter's last value in a block at
// the block's start, wherever the host put the change. The splitter hands a
// block to the wrapper's own processing in consecutive chunks of the prepared
// size, each cut again at the grid points of the stream (ControlGrid.h) at
// which a parameter change takes effect: each piece sees the host's channels
// (main buses and side-chain alike) from its first sample on, and the changes
// that take effect at its start. So every change takes effect at the same
// sample of the stream however the host cuts its blocks, a bounce in long
// blocks sounds as playback in short ones, and a host that writes a point every
// sample costs at most one piece per grid step. A block of the prepared size or
// less that hands nothing over inside it goes through whole. The pieces carry
// no MIDI events, which our plug-in neither takes nor makes (the build stops
// for a plug-in that does).
class Vst3BlockSplitter
{
public:
    // The wrapper's own processing of a block no longer than prepared, referred
    // to without owning it (no std::function, nothing allocated).
    class ProcessPiece
    {
    public:
        template<typename Function>
        ProcessPiece(const Function& function) noexcept
            : object(&function)
            , call([](const void* f, Steinberg::Vst::ProcessData& piece)
                   { return (*static_cast<const Function*>(f))(piece); })
        {
        }

        Steinberg::tresult operator()(Steinberg::Vst::ProcessData& piece) const { return call(object, piece); }

    private:
        const void* object;
        Steinberg::tresult (*call)(const void*, Steinberg::Vst::ProcessData&);
    };

    // Where the wrapper prepares (never on the audio thread): the room for the
    // host's buses, as many as the processor has with the channels of their
    // layouts. `hostIds` are the host's ids of all the parameters the wrapper
    // publishes: the processor's, in the order of their indices, then the
    // wrapper's own; `bypassId` is the id of the host's Bypass among the
    // wrapper's own. What was carried over is gone: call applyCarried() first.
    void prepare(int maxBlockSize, juce::AudioProcessor& processor,
                 const juce::Array<Steinberg::Vst::ParamID>& hostIds, Steinberg::Vst::ParamID bypassId);

    // Where the wrapper is about to prepare the processor again (a deactivation,
    // a new set-up): the points still carried to a grid point are the host's
    // last word, and `apply(id, value)` makes them the parameters' values now.
    // Nothing is applied that a state loaded since has replaced.
    template<typename Apply>
    void applyCarried(Apply&& apply)
    {
        dropCarriedAfterLoad();
        for (const auto& change : gridChanges.carriedChanges())
            apply(change.id, change.value);
        gridChanges.forgetCarried();
        publishCarried();
    }

    // Where the wrapper has switched a bus on or off (Vst3BlockCheck::followRunningBuses).
    void followRunningBuses(const juce::AudioProcessor& processor) noexcept
    {
        blockCheck.followRunningBuses(processor);
    }

    // Calls `processPiece` with `data` itself, or with each piece of it in turn.
    // A block of any length that fails the block check (Vst3BlockCheck.h) is
    // answered with kResultFalse and nothing read or written. Our processor
    // works in single precision only; were it to run in double precision, its
    // blocks would go through whole, as JUCE handles them.
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data, ProcessPiece processPiece);

private:
    // The host's buses of one direction seen from a sample offset on: the same
    // channels, each pointer moved on by the offset.
    class BusesFromOffset
    {
    public:
        void reserve(const juce::AudioProcessor& processor, bool isInput);
        // Only for buses that passed the block check.
        Steinberg::Vst::AudioBusBuffers* from(const Steinberg::Vst::AudioBusBuffers* hostBuses,
                                              Steinberg::int32 numBuses, Steinberg::int32 offset) noexcept;

    private:
        std::vector<Steinberg::Vst::AudioBusBuffers> buses;
        std::vector<Steinberg::Vst::Sample32*> channels;
    };

    // The block in its chunks, or a flush.
    Steinberg::tresult processWhole(Steinberg::Vst::ProcessData& data, ProcessPiece processPiece);
    // Hands the chunk [start, start + length) of `data` over in its pieces.
    Steinberg::tresult processChunk(Steinberg::Vst::ProcessData& data, Steinberg::int32 start, Steinberg::int32 length,
                                    ProcessPiece processPiece);
    std::int64_t streamPosition() const noexcept { return clock != nullptr ? clock->streamPosition() : 0; }
    // A state loaded since the last look replaces whatever was carried over; a preset, all but the
    // host's Bypass.
    void dropCarriedAfterLoad() noexcept;
    // Shows the host's values still carried to a grid point as the parameters' values (HeldHostValues.h).
    void publishCarried() noexcept;
    int indexOfParameter(Steinberg::Vst::ParamID id) const noexcept;

    Vst3BlockCheck blockCheck;
    Steinberg::int32 preparedSize = 0;
    bool singlePrecision = true;
    BusesFromOffset inputs, outputs;
    const StreamClock* clock = nullptr;
    Vst3GridChanges gridChanges;
    HeldHostValues* heldValues = nullptr;
    std::uint32_t statesLoadedSeen = 0;
    std::uint32_t presetsLoadedSeen = 0;
    Steinberg::Vst::ParamID bypassParameterId = 0;
    // The indices in the held values by host id (the processor's parameters and the host's
    // Bypass), sorted by id.
    std::vector<std::pair<Steinberg::Vst::ParamID, int>> parameterIndices;
    // The parameters whose carried values are shown, and when each was last shown.
    std::vector<int> shownParameters;
    std::vector<std::uint32_t> lastShown;
    std::uint32_t showing = 0;
};

// The host's Bypass as a session saved now stores it: the host's last point where one is still
// carried to a grid point (HeldHostValues.h), else `liveBypass`, the wrapper's parameter.
bool bypassToSave(juce::AudioProcessor& processor, bool liveBypass) noexcept;
} // namespace quorin::wrapper
