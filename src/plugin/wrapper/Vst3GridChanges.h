#pragma once

// Part of the block mend of JUCE's VST3 wrapper (Vst3BlockSplitter.h).

#include "dsp/ControlGrid.h"

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstdint>
#include <vector>

namespace quorin::wrapper
{
// The host's parameter points of a block, put on the control grid
// (ControlGrid.h): each point goes to the first grid point at or after its
// offset, and each grid point hands over, per queue, the value of the last
// point that went to it (the one at the largest offset; of points at one
// offset, the one the host gave last). Points after the last grid point of a
// chunk are carried over and handed over at the next grid point, in a later
// chunk or block.
//
// The block splitter reads a block in chunks of at most the prepared size and
// cuts each chunk only at grid points that hand something over, so that a
// chunk runs in at most one piece per grid step however many points the host
// sends. Each queue's points are read once per chunk, in whatever order the
// host gives them (a queue whose offsets never go down is read from where the
// last chunk stopped), up to the first point the host fails to give, whatever
// count it claims; the queues are read up to the first the host fails to give,
// and no more than were prepared for. A queue of an id the plug-in has no
// parameter for is not read at all (JUCE's wrapper would drop its points): a
// host's stray ids can neither cut pieces nor crowd the carry, which holds one
// change for each parameter. Nothing is allocated after prepare().
//
// What is carried over is still the host's last word for its parameters; the
// block splitter keeps it visible to the host (HeldHostValues.h), applies it
// when the plug-in is prepared again and drops it when a state is loaded.
class Vst3GridChanges
{
public:
    struct Change
    {
        Steinberg::Vst::ParamID id = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };

    // Where the wrapper prepares (never on the audio thread): the host's ids of
    // the plug-in's parameters (the wrapper's own among them), and room for
    // twice as many queues, for a careless host that sends a parameter in
    // several, in chunks of up to `maximumChunk` samples. Forgets what was
    // carried over: the stream starts anew.
    void prepare(std::vector<Steinberg::Vst::ParamID> parameterIds, int maximumChunk);

    // Reads the host's points for the chunk of `length` samples from offset
    // `chunkStart` of the block, whose first sample is stream sample
    // `streamPosition`. The chunks of a block are read in order; points before
    // the block's start count as at its first sample, and points past its end
    // (`blockLength`) as at its last.
    void readChunk(Steinberg::Vst::IParameterChanges& host, Steinberg::int32 chunkStart, Steinberg::int32 length,
                   Steinberg::int32 blockLength, std::int64_t streamPosition) noexcept;

    // A chunk without any host changes: only what was carried over reaches it.
    void readEmptyChunk(Steinberg::int32 length, std::int64_t streamPosition) noexcept;

    // Where the piece of the chunk read last that starts at `pieceStart` ends:
    // at the next grid point that hands something over, or at the chunk's end.
    Steinberg::int32 pieceEnd(Steinberg::int32 pieceStart) const noexcept;

    // The changes to hand over at the start of the piece starting at
    // `pieceStart` of the chunk read last, each a single point at offset 0.
    Steinberg::Vst::IParameterChanges& changesAt(Steinberg::int32 pieceStart) noexcept;

    // A block without samples (a flush of parameters): the last point of each
    // of the host's queues, all at once. What was carried over stays carried to
    // its grid point, so a flush moves no point's sound; a parameter the flush
    // sets anew is no longer carried. `host` may be null.
    Steinberg::Vst::IParameterChanges& flush(Steinberg::Vst::IParameterChanges* host) noexcept;

    // The points carried over to the next chunk's first grid point, at most one per parameter.
    const std::vector<Change>& carriedChanges() const noexcept { return carried; }
    // Whether the piece starting at `pieceStart` of the chunk read last hands over what an
    // earlier chunk carried.
    bool handsOverCarriedAt(Steinberg::int32 pieceStart) const noexcept
    {
        return !carriedToFirst.empty() && pieceStart == firstGridOffset;
    }
    // Drops what was carried over, also where the chunk read last is yet to hand it over: a loaded
    // state has replaced it.
    void forgetCarried() noexcept
    {
        carried.clear();
        carriedToFirst.clear();
    }
    // The same but for the parameter `kept`, which what was loaded does not hold.
    void forgetCarriedExcept(Steinberg::Vst::ParamID kept) noexcept;

private:
    // The point that goes to one grid point (or to the carry) from one queue.
    struct Latest
    {
        std::uint32_t chunk = 0; // which chunk it was found in: older ones are stale
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
    };

    // How far the chunks of a block have read one host queue.
    struct QueueCursor
    {
        bool ascending = true;
        Steinberg::int32 next = 0;
    };

    // The changes of one piece, as the wrapper reads them.
    class PieceChanges final : public Steinberg::Vst::IParameterChanges
    {
    public:
        void show(const Change* first, Steinberg::int32 count) noexcept;

        Steinberg::int32 PLUGIN_API getParameterCount() override { return count; }
        // JUCE's wrapper is done with one queue before it asks for the next, so
        // one view serves them all.
        Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
        Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                      Steinberg::int32&) override;
        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        class SinglePoint final : public Steinberg::Vst::IParamValueQueue
        {
        public:
            Change change;

            Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return change.id; }
            Steinberg::int32 PLUGIN_API getPointCount() override { return 1; }
            Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                                   Steinberg::Vst::ParamValue& value) override;
            Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                                   Steinberg::int32&) override;
            Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** object) override;
            Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
            Steinberg::uint32 PLUGIN_API release() override { return 1; }
        };

        const Change* changes = nullptr;
        Steinberg::int32 count = 0;
        SinglePoint point;
    };

    bool isParameter(Steinberg::Vst::ParamID id) const noexcept;
    // A new stamp for the points read from now on.
    void newStamp() noexcept;
    // Starts a chunk: its grid points, and what was carried over to its first.
    void startChunk(Steinberg::int32 length, std::int64_t streamPosition) noexcept;
    // Reads one host queue's points of the chunk into its grid points and its carry.
    void readQueue(Steinberg::Vst::IParamValueQueue& queue, std::size_t slot, Steinberg::int32 chunkStart,
                   Steinberg::int32 blockLength) noexcept;
    void take(Latest& latest, Steinberg::int32 offset, Steinberg::Vst::ParamValue value) const noexcept;
    // The grid point a chunk offset goes to, or -1 for the carry.
    int gridPointOf(Steinberg::int32 offset) const noexcept;
    Steinberg::int32 offsetOfGridPoint(int gridPoint) const noexcept { return firstGridOffset + gridPoint * spacing; }
    void carry(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) noexcept;

    static constexpr Steinberg::int32 spacing = ControlGrid::spacing;

    // Sorted.
    std::vector<Steinberg::Vst::ParamID> parameters;
    std::size_t numSlots = 0;
    std::size_t gridPointsPerChunk = 0;
    // Per queue slot and grid point of the chunk, then one carry per slot.
    std::vector<Latest> latest;
    std::vector<Steinberg::Vst::ParamID> ids;
    std::vector<QueueCursor> cursors;
    std::vector<bool> handsOver;
    std::vector<Change> carried, carriedToFirst, pieceChanges;
    std::size_t queuesRead = 0;
    std::uint32_t chunk = 0;
    Steinberg::int32 chunkLength = 0;
    Steinberg::int32 firstGridOffset = 0;
    int numGridPoints = 0;
    PieceChanges piece;
};
} // namespace quorin::wrapper
