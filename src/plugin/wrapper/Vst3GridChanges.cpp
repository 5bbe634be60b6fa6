#include "plugin/wrapper/Vst3GridChanges.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace quorin::wrapper
{
using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::Vst::IParameterChanges;
using Steinberg::Vst::IParamValueQueue;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

namespace
{
tresult answerQuery(Steinberg::FUnknown* self, const Steinberg::TUID ownIid, const Steinberg::TUID queriedIid,
                    void** object)
{
    using Steinberg::FUnknownPrivate::iidEqual;
    *object = iidEqual(queriedIid, ownIid) || iidEqual(queriedIid, Steinberg::FUnknown_iid) ? self : nullptr;
    return *object != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
}
} // namespace

void Vst3GridChanges::prepare(std::vector<ParamID> parameterIds, int maximumChunk)
{
    parameters = std::move(parameterIds);
    std::sort(parameters.begin(), parameters.end());
    numSlots = 2 * parameters.size();
    // A chunk's grid points: one every step, and one more where the chunk starts between two.
    gridPointsPerChunk = static_cast<std::size_t>(std::max(maximumChunk, 1) / spacing + 2);
    latest.assign(numSlots * (gridPointsPerChunk + 1), {});
    ids.assign(numSlots, 0);
    cursors.assign(numSlots, {});
    handsOver.assign(gridPointsPerChunk, false);
    // One carried change per parameter, as only parameters' queues are read.
    carried.clear();
    carried.reserve(parameters.size());
    carriedToFirst.clear();
    carriedToFirst.reserve(parameters.size());
    // A piece hands over what was carried to it and one point per queue read.
    pieceChanges.assign(parameters.size() + numSlots, {});
    chunk = 0;
    chunkLength = 0;
    numGridPoints = 0;
    queuesRead = 0;
}

bool Vst3GridChanges::isParameter(ParamID id) const noexcept
{
    return std::binary_search(parameters.begin(), parameters.end(), id);
}

void Vst3GridChanges::newStamp() noexcept
{
    // Stamps tell the points just read from older ones; a stamp that wraps around starts them anew.
    if (++chunk == 0)
    {
        std::fill(latest.begin(), latest.end(), Latest{});
        chunk = 1;
    }
}

void Vst3GridChanges::startChunk(int32 length, std::int64_t streamPosition) noexcept
{
    newStamp();
    chunkLength = length;
    firstGridOffset = ControlGrid::toNextPoint(streamPosition);
    // A chunk is at most the size prepared for, so its grid points fit their room.
    numGridPoints = firstGridOffset < length ? static_cast<int>((length - 1 - firstGridOffset) / spacing + 1) : 0;
    std::fill(handsOver.begin(), handsOver.end(), false);
    queuesRead = 0;

    // What an earlier chunk carried over goes to this chunk's first grid point, if it has one.
    carriedToFirst.clear();
    if (numGridPoints > 0 && !carried.empty())
    {
        carriedToFirst.swap(carried);
        handsOver[0] = true;
    }
}

int Vst3GridChanges::gridPointOf(int32 offset) const noexcept
{
    if (numGridPoints == 0 || offset > offsetOfGridPoint(numGridPoints - 1))
        return -1;
    return offset <= firstGridOffset ? 0 : static_cast<int>((offset - firstGridOffset + spacing - 1) / spacing);
}

void Vst3GridChanges::take(Latest& into, int32 offset, ParamValue value) const noexcept
{
    // The point at the largest offset wins; of points at one offset, the one given last.
    if (into.chunk != chunk || offset >= into.offset)
        into = {chunk, offset, value};
}

void Vst3GridChanges::readQueue(IParamValueQueue& queue, std::size_t slot, int32 chunkStart, int32 blockLength) noexcept
{
    const auto chunkEnd = chunkStart + chunkLength;
    const auto firstChunk = chunkStart == 0;
    const auto lastChunk = chunkEnd == blockLength;
    auto& cursor = cursors[slot];
    if (firstChunk)
        cursor = {};

    // A queue in order is read on from where the last chunk stopped; the first chunk reads it
    // whole to learn its order, and one out of order is read whole for every chunk.
    const auto from = cursor.ascending ? cursor.next : 0;
    const auto claimed = queue.getPointCount();
    auto previous = std::numeric_limits<int32>::min();
    for (auto index = from; index < claimed; ++index)
    {
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue.getPoint(index, offset, value) != kResultTrue)
            break;

        if (firstChunk)
        {
            if (offset < previous)
                cursor.ascending = false;
            previous = offset;
            if (cursor.ascending && offset < chunkEnd)
                cursor.next = index + 1;
        }
        const auto beforeChunk = offset < chunkStart && !firstChunk;
        const auto pastChunk = offset >= chunkEnd && !lastChunk;
        if (beforeChunk || pastChunk)
        {
            // In order, nothing further belongs to this chunk; the first chunk still reads on to
            // learn the order.
            if (pastChunk && cursor.ascending && !firstChunk)
                break;
            continue;
        }
        if (!firstChunk && cursor.ascending)
            cursor.next = index + 1;

        const auto inChunk = std::clamp(offset - chunkStart, int32{0}, chunkLength - 1);
        const auto gridPoint = gridPointOf(inChunk);
        if (gridPoint < 0)
        {
            take(latest[numSlots * gridPointsPerChunk + slot], inChunk, value);
            continue;
        }
        take(latest[slot * gridPointsPerChunk + static_cast<std::size_t>(gridPoint)], inChunk, value);
        handsOver[static_cast<std::size_t>(gridPoint)] = true;
    }
}

void Vst3GridChanges::carry(ParamID id, ParamValue value) noexcept
{
    for (auto& change : carried)
        if (change.id == id)
        {
            change.value = value;
            return;
        }
    // Only parameters' queues are read, so the room for one change per parameter holds them all.
    carried.push_back({id, value});
}

void Vst3GridChanges::readChunk(IParameterChanges& host, int32 chunkStart, int32 length, int32 blockLength,
                                std::int64_t streamPosition) noexcept
{
    startChunk(length, streamPosition);

    // The queues the host gives, up to the first it fails to give, whatever count it claims.
    const auto claimed = std::max(host.getParameterCount(), int32{0});
    const auto readable = std::min(static_cast<std::size_t>(claimed), numSlots);
    for (std::size_t slot = 0; slot < readable; ++slot)
    {
        auto* queue = host.getParameterData(static_cast<int32>(slot));
        if (queue == nullptr)
            break;
        ids[slot] = queue->getParameterId();
        if (isParameter(ids[slot]))
            readQueue(*queue, slot, chunkStart, blockLength);
        queuesRead = slot + 1;
    }

    for (std::size_t slot = 0; slot < queuesRead; ++slot)
    {
        const auto& tail = latest[numSlots * gridPointsPerChunk + slot];
        if (tail.chunk == chunk)
            carry(ids[slot], tail.value);
    }
}

void Vst3GridChanges::forgetCarriedExcept(ParamID kept) noexcept
{
    const auto notKept = [kept](const Change& change) { return change.id != kept; };
    carried.erase(std::remove_if(carried.begin(), carried.end(), notKept), carried.end());
    carriedToFirst.erase(std::remove_if(carriedToFirst.begin(), carriedToFirst.end(), notKept), carriedToFirst.end());
}

void Vst3GridChanges::readEmptyChunk(int32 length, std::int64_t streamPosition) noexcept
{
    startChunk(length, streamPosition);
}

int32 Vst3GridChanges::pieceEnd(int32 pieceStart) const noexcept
{
    for (int gridPoint = 0; gridPoint < numGridPoints; ++gridPoint)
    {
        const auto offset = offsetOfGridPoint(gridPoint);
        if (offset > pieceStart && handsOver[static_cast<std::size_t>(gridPoint)])
            return offset;
    }
    return chunkLength;
}

IParameterChanges& Vst3GridChanges::changesAt(int32 pieceStart) noexcept
{
    std::size_t count = 0;
    const auto gridPoint = gridPointOf(pieceStart);
    if (gridPoint >= 0 && offsetOfGridPoint(gridPoint) == pieceStart && handsOver[static_cast<std::size_t>(gridPoint)])
    {
        if (gridPoint == 0)
            for (const auto& change : carriedToFirst)
                pieceChanges[count++] = change;
        for (std::size_t slot = 0; slot < queuesRead; ++slot)
        {
            const auto& point = latest[slot * gridPointsPerChunk + static_cast<std::size_t>(gridPoint)];
            if (point.chunk == chunk)
                pieceChanges[count++] = {ids[slot], point.value};
        }
    }
    piece.show(pieceChanges.data(), static_cast<int32>(count));
    return piece;
}

IParameterChanges& Vst3GridChanges::flush(IParameterChanges* host) noexcept
{
    std::size_t count = 0;

    // The last point of each queue, as a flush hands its changes over at once.
    newStamp();
    const auto claimed = host != nullptr ? std::max(host->getParameterCount(), int32{0}) : int32{0};
    const auto readable = std::min(static_cast<std::size_t>(claimed), numSlots);
    for (std::size_t slot = 0; slot < readable; ++slot)
    {
        auto* queue = host->getParameterData(static_cast<int32>(slot));
        if (queue == nullptr)
            break;
        const auto id = queue->getParameterId();
        if (!isParameter(id))
            continue;
        Latest last;
        const auto points = queue->getPointCount();
        for (int32 index = 0; index < points; ++index)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            if (queue->getPoint(index, offset, value) != kResultTrue)
                break;
            take(last, offset, value);
        }
        if (last.chunk != chunk)
            continue;
        pieceChanges[count++] = {id, last.value};
        // Handed over now, it is newer than what was carried for the same parameter.
        carried.erase(std::remove_if(carried.begin(), carried.end(), [id](const Change& c) { return c.id == id; }),
                      carried.end());
    }
    piece.show(pieceChanges.data(), static_cast<int32>(count));
    return piece;
}

void Vst3GridChanges::PieceChanges::show(const Change* first, int32 numChanges) noexcept
{
    changes = first;
    count = numChanges;
}

IParamValueQueue* PLUGIN_API Vst3GridChanges::PieceChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= count)
        return nullptr;
    point.change = changes[index];
    return &point;
}

IParamValueQueue* PLUGIN_API Vst3GridChanges::PieceChanges::addParameterData(const ParamID&, int32&)
{
    return nullptr;
}

tresult PLUGIN_API Vst3GridChanges::PieceChanges::queryInterface(const Steinberg::TUID queriedIid, void** object)
{
    return answerQuery(this, Steinberg::Vst::IParameterChanges_iid, queriedIid, object);
}

tresult PLUGIN_API Vst3GridChanges::PieceChanges::SinglePoint::getPoint(int32 index, int32& sampleOffset,
                                                                        ParamValue& value)
{
    if (index != 0)
        return kResultFalse;
    sampleOffset = 0;
    value = change.value;
    return kResultTrue;
}

tresult PLUGIN_API Vst3GridChanges::PieceChanges::SinglePoint::addPoint(int32, ParamValue, int32&)
{
    return kResultFalse;
}

tresult PLUGIN_API Vst3GridChanges::PieceChanges::SinglePoint::queryInterface(const Steinberg::TUID queriedIid,
                                                                              void** object)
{
    return answerQuery(this, Steinberg::Vst::IParamValueQueue_iid, queriedIid, object);
}
} // namespace quorin::wrapper
