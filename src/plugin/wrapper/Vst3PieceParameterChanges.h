#pragma once

// Part of the long-block mend of JUCE's VST3 wrapper (Vst3BlockSplitter.h).

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <optional>
#include <vector>

namespace quorin::wrapper
{
// The offset of the host's point `index` of `queue`, when the host gives the
// point.
std::optional<Steinberg::int32> pointOffset(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 index) noexcept;

// Whether the points the host gives of `queue`, up to the first it fails to
// give, lie at offsets that never go down, as hosts send them.
bool pointsAscend(Steinberg::Vst::IParamValueQueue& queue) noexcept;

// The host's parameter changes for one block as one piece of it sees them: each
// queue shows the points whose offsets fall in the piece, counted from the
// piece's start. Points before the block go with its first piece and points past
// its end with its last, so every point reaches exactly one piece, the one the
// host would have sent it with had it sent pieces of that size. Read-only, it
// only refers to the host's queues: nothing is allocated on the audio thread.
//
// A queue's points are those the host gives, up to the first it fails to give,
// whatever count it claims: a queue that claims INT_MAX points and holds a few
// costs the reading of those few.
//
// A queue whose offsets never go down, as hosts send them, is read by a cursor
// that only moves forward from piece to piece, so a block costs time linear in
// its points however many pieces it has. A queue out of order is scanned whole
// for each piece, which keeps every point in the piece its offset names, in the
// host's order.
class Vst3PieceParameterChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    // Where the wrapper prepares (never on the audio thread): room for the
    // cursors of `numQueues` queues. Queues past them are scanned.
    void prepare(int numQueues);

    // The pieces of a block are selected in order, its first piece first.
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
    // How far the pieces of the block have read one host queue.
    struct QueueCursor
    {
        enum class Order : Steinberg::uint8
        {
            unknown,   // not looked at in this block yet
            ascending, // offsets never going down
            other
        };
        Order order = Order::unknown;
        // The host's points of the piece numbered `piece`: indices begin to end - 1.
        Steinberg::int32 begin = 0, end = 0;
        Steinberg::int32 piece = -1;
    };

    // The piece's window: points with offsets from `first` to `last` (both
    // included, so that a point at the largest offset a host can give reaches the
    // last piece), moved back by the piece's start.
    struct Window
    {
        Steinberg::int32 first = 0, last = -1, start = 0;
        bool holds(Steinberg::int32 offset) const noexcept { return first <= offset && offset <= last; }
    };

    // One host queue's points in the window, found by its cursor or, without
    // one, by scanning.
    class PieceQueue final : public Steinberg::Vst::IParamValueQueue
    {
    public:
        void show(Steinberg::Vst::IParamValueQueue& hostQueue, const Window& pieceWindow, Steinberg::int32 piece,
                  QueueCursor* cursor) noexcept;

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
        // Moves the cursor past the points of earlier pieces, then over this piece's.
        void advance(QueueCursor& queueCursor, Steinberg::int32 piece) const noexcept;
        // Reads the host's point `hostIndex`; true when the host gives it and it falls in the piece.
        bool hostPointInPiece(Steinberg::int32 hostIndex, Steinberg::int32& offset,
                              Steinberg::Vst::ParamValue& value) const;
        // Calls `visit(offset, value)` for each of the host's points in the piece, in the host's
        // order, until it answers false or the host fails to give a point.
        template<typename Visit>
        void scanPiece(Visit&& visit) const;

        Steinberg::Vst::IParamValueQueue* host = nullptr;
        Window window;
        const QueueCursor* cursor = nullptr;
    };

    Steinberg::Vst::IParameterChanges* host = nullptr;
    Window window;
    Steinberg::int32 piece = 0;
    std::vector<QueueCursor> cursors;
    PieceQueue queue;
};
} // namespace quorin::wrapper
