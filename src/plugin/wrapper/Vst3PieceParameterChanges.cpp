/*
 * Shows one piece of a host block's parameter changes to JUCE's VST3 wrapper as a read-only view
 * over the host's own changes. select() sets the piece's window and, on a block's first piece,
 * resets the per-queue cursors. getParameterData() then aims the single PieceQueue at the asked
 * host queue, with that window and the queue's cursor when it has one. For a queue whose offsets
 * ascend, show() moves the cursor over the host indices of the piece's points, and the count and
 * points are answered from that range; any other queue is scanned again on each call. The pieces
 * must be selected in order, because cursors only move forward within a block.
 */
#include "plugin/wrapper/Vst3PieceParameterChanges.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace quorin::wrapper
{
namespace
{
// Hands out `self` only for its own interface id or FUnknown, with no reference counting, since
// addRef and release just return 1.
Steinberg::tresult answerQuery(Steinberg::FUnknown* self, const Steinberg::TUID ownIid,
                               const Steinberg::TUID queriedIid, void** object)
{
    using Steinberg::FUnknownPrivate::iidEqual;
    *object = iidEqual(queriedIid, ownIid) || iidEqual(queriedIid, Steinberg::FUnknown_iid) ? self : nullptr;
    return *object != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
}
} // namespace

std::optional<Steinberg::int32> pointOffset(Steinberg::Vst::IParamValueQueue& queue, Steinberg::int32 index) noexcept
{
    Steinberg::int32 offset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    if (queue.getPoint(index, offset, value) != Steinberg::kResultTrue)
        return std::nullopt;
    return offset;
}

bool pointsAscend(Steinberg::Vst::IParamValueQueue& queue) noexcept
{
    // Starting at the smallest int32 means the first point can never count as out of order.
    auto previous = std::numeric_limits<Steinberg::int32>::min();
    for (Steinberg::int32 i = 0, end = queue.getPointCount(); i < end; ++i)
    {
        const auto offset = pointOffset(queue, i);
        if (!offset)
            break;
        if (*offset < previous)
            return false;
        previous = *offset;
    }
    return true;
}

void Vst3PieceParameterChanges::prepare(int numQueues)
{
    // A negative count gives no cursors at all, so every queue is then scanned.
    cursors.assign(static_cast<size_t>(std::max(numQueues, 0)), {});
}

void Vst3PieceParameterChanges::select(Steinberg::Vst::IParameterChanges& hostChanges, Steinberg::int32 start,
                                       Steinberg::int32 length, bool firstPiece, bool lastPiece) noexcept
{
    using Limits = std::numeric_limits<Steinberg::int32>;
    host = &hostChanges;
    // The first piece takes everything below its end, and the last piece everything from its start
    // up. For a middle piece with start 64 and length 32, the window is 64 to 95, so a host point
    // at 70 is shown at offset 6.
    window = {firstPiece ? Limits::min() : start, lastPiece ? Limits::max() : start + length - 1, start};
    if (firstPiece)
    {
        piece = 0;
        // Fresh cursors make each queue's order be judged again for the new block. Their end of 0
        // makes advance start from the host's first point, and their piece of -1 makes it run on
        // piece 0.
        std::fill(cursors.begin(), cursors.end(), QueueCursor{});
    }
    else
        ++piece;
}

Steinberg::int32 PLUGIN_API Vst3PieceParameterChanges::getParameterCount()
{
    return host->getParameterCount();
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API Vst3PieceParameterChanges::getParameterData(Steinberg::int32 index)
{
    auto* hostQueue = host->getParameterData(index);
    if (hostQueue == nullptr)
        return nullptr;
    // An index that is negative or past the prepared cursors gets no cursor, so its queue is
    // scanned instead.
    const auto hasCursor = index >= 0 && static_cast<size_t>(index) < cursors.size();
    queue.show(*hostQueue, window, piece, hasCursor ? &cursors[static_cast<size_t>(index)] : nullptr);
    return &queue;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API Vst3PieceParameterChanges::addParameterData(const Steinberg::Vst::ParamID&,
                                                                                         Steinberg::int32&)
{
    return nullptr;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::queryInterface(const Steinberg::TUID queriedIid, void** object)
{
    return answerQuery(this, Steinberg::Vst::IParameterChanges_iid, queriedIid, object);
}

void Vst3PieceParameterChanges::PieceQueue::show(Steinberg::Vst::IParamValueQueue& hostQueue, const Window& pieceWindow,
                                                 Steinberg::int32 piece, QueueCursor* queueCursor) noexcept
{
    host = &hostQueue;
    window = pieceWindow;
    cursor = nullptr;
    if (queueCursor == nullptr)
        return;

    // The order is judged once per block, on the first piece that asks for the queue; pointsAscend
    // reads the whole queue to do so.
    if (queueCursor->order == QueueCursor::Order::unknown)
        queueCursor->order = pointsAscend(hostQueue) ? QueueCursor::Order::ascending : QueueCursor::Order::other;
    if (queueCursor->order != QueueCursor::Order::ascending)
        return;

    // Asked for the same queue again within the piece, the cursor stays.
    if (queueCursor->piece != piece)
        advance(*queueCursor, piece);
    cursor = queueCursor;
}

template<typename Visit>
void Vst3PieceParameterChanges::PieceQueue::scanPiece(Visit&& visit) const
{
    Steinberg::int32 offset = 0;
    Steinberg::Vst::ParamValue value = 0.0;
    for (Steinberg::int32 i = 0, end = host->getPointCount();
         i < end && host->getPoint(i, offset, value) == Steinberg::kResultTrue; ++i)
        if (window.holds(offset) && !visit(offset, value))
            return;
}

Steinberg::Vst::ParamID PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getParameterId()
{
    return host->getParameterId();
}

Steinberg::int32 PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getPointCount()
{
    // In an ascending queue, the index range from begin to end - 1 holds exactly the window's
    // points, so the count needs no reading.
    if (cursor != nullptr)
        return cursor->end - cursor->begin;

    Steinberg::int32 count = 0;
    scanPiece([&count](Steinberg::int32, Steinberg::Vst::ParamValue) { return ++count, true; });
    return count;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getPoint(Steinberg::int32 index,
                                                                              Steinberg::int32& sampleOffset,
                                                                              Steinberg::Vst::ParamValue& value)
{
    if (cursor != nullptr)
    {
        Steinberg::int32 offset = 0;
        // The host is asked again for each point, so a point it no longer gives, or one outside
        // the window, is refused.
        if (index < 0 || index >= cursor->end - cursor->begin ||
            !hostPointInPiece(cursor->begin + index, offset, value))
            return Steinberg::kResultFalse;
        sampleOffset = offset - window.start;
        return Steinberg::kResultTrue;
    }

    if (index < 0)
        return Steinberg::kResultFalse;
    auto found = false;
    scanPiece(
        [&](Steinberg::int32 offset, Steinberg::Vst::ParamValue pointValue)
        {
            // Each earlier point in the window uses up one from `index`. For index 2, the first
            // two points pass by and the third is returned.
            if (index-- > 0)
                return true;
            sampleOffset = offset - window.start;
            value = pointValue;
            found = true;
            return false;
        });
    return found ? Steinberg::kResultTrue : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::addPoint(Steinberg::int32,
                                                                              Steinberg::Vst::ParamValue,
                                                                              Steinberg::int32&)
{
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::queryInterface(const Steinberg::TUID queriedIid,
                                                                                    void** object)
{
    return answerQuery(this, Steinberg::Vst::IParamValueQueue_iid, queriedIid, object);
}

void Vst3PieceParameterChanges::PieceQueue::advance(QueueCursor& queueCursor, Steinberg::int32 piece) const noexcept
{
    const auto count = host->getPointCount();
    // An index at or past the claimed count, or a point the host fails to give, ends both loops
    // below.
    const auto offsetAt = [this, count](Steinberg::int32 hostIndex)
    { return hostIndex < count ? pointOffset(*host, hostIndex) : std::nullopt; };

    // Points of a piece in which the wrapper did not ask for this queue stay
    // unread, as they would have in the host's own pieces.
    auto next = queueCursor.end;
    // For example, with points at offsets 10, 40 and 70 and a window from 32 to 63, the first loop
    // skips index 0, so begin is 1. The second loop stops at offset 70, so end is 2 and the piece
    // shows one point.
    for (auto offset = offsetAt(next); offset && *offset < window.first; offset = offsetAt(++next))
    {
    }
    queueCursor.begin = next;
    for (auto offset = offsetAt(next); offset && *offset <= window.last; offset = offsetAt(++next))
    {
    }
    queueCursor.end = next;
    queueCursor.piece = piece;
}

bool Vst3PieceParameterChanges::PieceQueue::hostPointInPiece(Steinberg::int32 hostIndex, Steinberg::int32& offset,
                                                             Steinberg::Vst::ParamValue& value) const
{
    // Both conditions must hold, so a host failure reads as "not in the piece".
    return host->getPoint(hostIndex, offset, value) == Steinberg::kResultTrue && window.holds(offset);
}
} // namespace quorin::wrapper
