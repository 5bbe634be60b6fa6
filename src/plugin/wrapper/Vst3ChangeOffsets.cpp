/*
 * Finds, within a block, the next sample offset after a given position at which any of the host's
 * parameter queues has a point, or the given end if none. start() binds the host's changes and
 * resets one cursor per prepared queue. For a queue whose points ascend, its cursor only moves
 * forward, so later calls after one start() must not pass a smaller position.
 */
#include "plugin/wrapper/Vst3ChangeOffsets.h"

#include "plugin/wrapper/Vst3PieceParameterChanges.h"

#include <algorithm>

namespace quorin::wrapper
{
void Vst3ChangeOffsets::prepare(int numQueues)
{
    // A negative count gives no cursors, so every queue is scanned whole on each call.
    cursors.assign(static_cast<size_t>(std::max(numQueues, 0)), {});
}

void Vst3ChangeOffsets::start(Steinberg::Vst::IParameterChanges& hostChanges) noexcept
{
    host = &hostChanges;
    // Each cursor's order returns to unknown, so every block's queues are judged afresh.
    std::fill(cursors.begin(), cursors.end(), Cursor{});
}

Steinberg::int32 Vst3ChangeOffsets::nextAfter(Steinberg::int32 position, Steinberg::int32 end) noexcept
{
    auto next = end;
    if (host == nullptr)
        return next;

    const auto numQueues = host->getParameterCount();
    for (Steinberg::int32 index = 0; index < numQueues; ++index)
    {
        auto* queue = host->getParameterData(index);
        if (queue == nullptr)
            continue;

        const auto count = queue->getPointCount();
        // Queues past the prepared count get no cursor and take the full scan below.
        auto* cursor = static_cast<size_t>(index) < cursors.size() ? &cursors[static_cast<size_t>(index)] : nullptr;
        if (cursor != nullptr && cursor->order == Cursor::Order::unknown)
            cursor->order = pointsAscend(*queue) ? Cursor::Order::ascending : Cursor::Order::other;

        if (cursor != nullptr && cursor->order == Cursor::Order::ascending)
        {
            // Example: offsets 0, 64, 128 and position 64. The cursor passes 0 and 64 and stops at
            // 128. A call from 128 then resumes at the third point.
            for (; cursor->next < count; ++cursor->next)
            {
                const auto offset = pointOffset(*queue, cursor->next);
                // A point that cannot be read ends the scan of its queue.
                if (!offset)
                    break;
                if (*offset > position)
                {
                    next = std::min(next, *offset);
                    break;
                }
            }
            continue;
        }

        // Points that do not ascend are all checked on each call, keeping the smallest offset past
        // the position.
        for (Steinberg::int32 point = 0; point < count; ++point)
        {
            const auto offset = pointOffset(*queue, point);
            if (!offset)
                break;
            if (*offset > position)
                next = std::min(next, *offset);
        }
    }
    return next;
}
} // namespace quorin::wrapper
