#pragma once

// Part of the long-block mend of JUCE's VST3 wrapper (Vst3BlockSplitter.h).

#include <pluginterfaces/vst/ivstparameterchanges.h>

namespace quorin::wrapper
{
// The host's parameter changes for one block as one piece of it sees them: each
// queue shows the points whose offsets fall in the piece, counted from the
// piece's start. Points before the block go with its first piece and points past
// its end with its last, so every point reaches exactly one piece, the one the
// host would have sent it with had it sent pieces of that size. Read-only, it
// only refers to the host's queues: nothing is allocated on the audio thread.
class Vst3PieceParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    void select(Steinberg::Vst::IParameterChanges& hostChanges, Steinberg::int32 start, Steinberg::int32 length,
                bool firstPiece, bool lastPiece) noexcept;

    Steinberg::int32 PLUGIN_API getParameterCount() override;
    // JUCE's wrapper is done with one queue before it asks for the next, so one
    // view serves them all.
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** object) override;
    // Owned by the splitter, never by a reference count.
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

private:
    // One host queue's points with offsets from `first` to `last` (both
    // included, so that a point at the largest offset a host can give reaches the
    // last piece), moved back by the piece's start.
    class PieceQueue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        void setWindow(Steinberg::int32 firstOffset, Steinberg::int32 lastOffset, Steinberg::int32 pieceStart) noexcept;
        void show(Steinberg::Vst::IParamValueQueue& hostQueue) noexcept { host = &hostQueue; }

        Steinberg::Vst::ParamID PLUGIN_API getParameterId() override;
        Steinberg::int32 PLUGIN_API getPointCount() override;
        Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                               Steinberg::Vst::ParamValue& value) override;
        Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue,
                                               Steinberg::int32&) override;

        Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** object) override;
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

    private:
        // Reads the host's point `hostIndex`; true when it falls in the piece. The
        // host's points are scanned on every call, so that any order they come
        // in holds; a block carries a few at most.
        bool hostPointInPiece(Steinberg::int32 hostIndex, Steinberg::int32& offset, Steinberg::Vst::ParamValue& value);

        Steinberg::Vst::IParamValueQueue* host = nullptr;
        Steinberg::int32 first = 0, last = -1, start = 0;
    };

    Steinberg::Vst::IParameterChanges* host = nullptr;
    PieceQueue queue;
};
} // namespace quorin::wrapper
