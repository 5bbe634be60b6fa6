// The parameter changes of a long VST3 block as each of its pieces sees them:
// every point in the piece its offset names (points before the block in the
// first, points past it in the last), in the host's order, counted from the
// piece's start, up to the first point the host fails to give; whatever order
// the wrapper asks for the queues in, and at a cost linear in the points however
// many pieces the block has. And where the pieces are cut so that each change
// takes effect at its sample.

#include "plugin/wrapper/Vst3PieceParameterChanges.h"
#include "plugin/wrapper/Vst3ChangeOffsets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace
{
using Steinberg::int32;
using Steinberg::kResultFalse;
using Steinberg::kResultTrue;
using Steinberg::tresult;
using Steinberg::TUID;
using Steinberg::uint32;
using Steinberg::Vst::IParamValueQueue;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

struct Point
{
    int32 offset;
    ParamValue value;

    bool operator==(const Point& other) const { return offset == other.offset && value == other.value; }
};

void PrintTo(const Point& point, std::ostream* out)
{
    *out << point.offset << "=" << point.value;
}

// A host's queue, which counts how often its points are read, may fail to give
// some of them and may claim more points than it holds (`claimedCount`, when
// not negative).
class HostQueue final : public IParamValueQueue
{
public:
    HostQueue(ParamID parameterId, std::vector<int32> offsets, std::set<int32> unreadable = {}, int32 claimedCount = -1)
        : id(parameterId)
        , failing(std::move(unreadable))
        , claimed(claimedCount)
    {
        for (const auto offset : offsets)
            points.push_back({offset, 0.001 * static_cast<double>(points.size() + 1)});
    }

    ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return claimed >= 0 ? claimed : static_cast<int32>(points.size()); }
    tresult PLUGIN_API getPoint(int32 index, int32& offset, ParamValue& value) override
    {
        ++reads;
        if (index < 0 || index >= static_cast<int32>(points.size()) || failing.count(index) != 0)
            return kResultFalse;
        offset = points[static_cast<size_t>(index)].offset;
        value = points[static_cast<size_t>(index)].value;
        return kResultTrue;
    }
    tresult PLUGIN_API addPoint(int32, ParamValue, int32&) override { return kResultFalse; }

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    // What a piece [start, start + length) of a block of `blockLength` samples
    // is to show of this queue, at offsets from its start: its points up to the
    // first it fails to give.
    std::vector<Point> pointsOfPiece(int32 blockLength, int32 start, int32 length) const
    {
        std::vector<Point> piece;
        for (int32 i = 0; i < static_cast<int32>(points.size()) && failing.count(i) == 0; ++i)
        {
            const auto& point = points[static_cast<size_t>(i)];
            if ((start == 0 || point.offset >= start) &&
                (start + length == blockLength || point.offset < start + length))
                piece.push_back({point.offset - start, point.value});
        }
        return piece;
    }

    std::size_t reads = 0;

private:
    ParamID id;
    std::vector<Point> points;
    std::set<int32> failing;
    int32 claimed;
};

class HostChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit HostChanges(std::vector<HostQueue> hostQueues)
        : queues(std::move(hostQueues))
    {
    }

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
    IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)] : nullptr;
    }
    IParamValueQueue* PLUGIN_API addParameterData(const ParamID&, int32&) override { return nullptr; }

    tresult PLUGIN_API queryInterface(const TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::size_t reads() const
    {
        std::size_t total = 0;
        for (const auto& queue : queues)
            total += queue.reads;
        return total;
    }

    std::vector<HostQueue> queues;
};

// Every point the view of one queue shows, checking that it shows no more.
std::vector<Point> everyPointOf(IParamValueQueue& queue)
{
    std::vector<Point> points;
    const auto count = queue.getPointCount();
    for (int32 i = 0; i < count; ++i)
    {
        Point point{};
        EXPECT_EQ(queue.getPoint(i, point.offset, point.value), kResultTrue) << "point " << i << " of " << count;
        points.push_back(point);
    }
    Point beyond{};
    EXPECT_EQ(queue.getPoint(count, beyond.offset, beyond.value), kResultFalse);
    EXPECT_EQ(queue.getPoint(-1, beyond.offset, beyond.value), kResultFalse);
    return points;
}

// In which order the wrapper asks for the queues of piece `piece` (of `numQueues`).
using ReadingOrder = std::function<std::vector<int32>(int32 piece, int32 numQueues)>;

struct Reading
{
    const char* name;
    ReadingOrder order;
};

const Reading readings[] = {
    {"each queue once, in order",
     [](int32, int32 numQueues)
     {
         std::vector<int32> order(static_cast<size_t>(numQueues));
         for (int32 i = 0; i < numQueues; ++i)
             order[static_cast<size_t>(i)] = i;
         return order;
     }},
    {"each queue once, last first",
     [](int32, int32 numQueues)
     {
         std::vector<int32> order;
         for (int32 i = numQueues - 1; i >= 0; --i)
             order.push_back(i);
         return order;
     }},
    {"each queue twice",
     [](int32, int32 numQueues)
     {
         std::vector<int32> order;
         for (int32 i = 0; i < numQueues; ++i)
             order.insert(order.end(), {i, i});
         return order;
     }},
    {"every other queue left out of every other piece",
     [](int32 piece, int32 numQueues)
     {
         std::vector<int32> order;
         for (int32 i = 0; i < numQueues; ++i)
             if (piece % 2 == 0 || i % 2 == 0)
                 order.push_back(i);
         return order;
     }},
};

struct PieceCase
{
    const char* name;
    int32 blockLength;
    int32 pieceSize;
    std::function<std::vector<HostQueue>()> queues;
    int numQueuesWithCursors = 8;
};

constexpr auto intMin = std::numeric_limits<int32>::min();
constexpr auto intMax = std::numeric_limits<int32>::max();

// Sorted random offsets over a block, duplicates among them.
std::vector<int32> randomOffsets(int count, int32 blockLength, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int32> offsets;
    for (int i = 0; i < count; ++i)
        offsets.push_back(std::uniform_int_distribution<int32>(0, blockLength / 8)(random) * 8);
    std::sort(offsets.begin(), offsets.end());
    return offsets;
}

const PieceCase pieceCases[] = {
    {"points inside and at the ends of pieces", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {0, 300, 511, 512, 1500, 4095}}};
     }},
    {"empty queues beside full ones", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {}}, {2, {10, 2000}}, {3, {}}};
     }},
    {"a point on every piece boundary and one before it", 4096, 512,
     []
     {
         std::vector<int32> offsets;
         for (int32 boundary = 512; boundary < 4096; boundary += 512)
             offsets.insert(offsets.end(), {boundary - 1, boundary});
         return std::vector<HostQueue>{{1, offsets}};
     }},
    {"points before the block and past its end", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {intMin, -5, -1, 0, 4095, 4096, intMax}}};
     }},
    {"a last piece shorter than the others", 4000, 512,
     [] {
         return std::vector<HostQueue>{{1, {3583, 3584, 3999, 4000}}};
     }},
    {"a block one sample longer than a piece", 513, 512,
     [] {
         return std::vector<HostQueue>{{1, {511, 512}}};
     }},
    {"repeated offsets", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {100, 100, 512, 512, 512, 4095, 4095}}};
     }},
    {"offsets out of order, as a broken host sends them", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {3000, 100, 1600, 40, 1540}}, {2, {10, 700, 20}}, {3, {5, 600, 3000}}};
     }},
    {"a point the host fails to give", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {0, 600, 700, 1200, 3000}, {2}}, {2, {10, 800}}, {3, {3000, 10, 20}, {1}}};
     }},
    {"more points claimed than given", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {0, 600, 3000}, {}, intMax}, {2, {3000, 10, 700}, {}, intMax}};
     }},
    {"more queues than cursors", 4096, 512,
     [] {
         return std::vector<HostQueue>{{1, {0, 1000}}, {2, {600, 4000}}, {3, {100, 3000, 3500}}, {4, {-1, 2048, 5000}}};
     },
     2},
    {"many queues of many points", 16384, 1024,
     []
     {
         std::vector<HostQueue> queues;
         for (unsigned queue = 0; queue < 12; ++queue)
             queues.emplace_back(queue, randomOffsets(300, 16384, queue));
         return queues;
     }},
};
} // namespace

TEST(Vst3PieceParameterChanges, EachPieceShowsThePointsItsOffsetsName)
{
    for (const auto& pieceCase : pieceCases)
        for (const auto& reading : readings)
        {
            SCOPED_TRACE(std::string(pieceCase.name) + ", " + reading.name);
            HostChanges host(pieceCase.queues());
            quorin::wrapper::Vst3PieceParameterChanges pieces;
            pieces.prepare(pieceCase.numQueuesWithCursors);

            for (int32 start = 0, piece = 0; start < pieceCase.blockLength; start += pieceCase.pieceSize, ++piece)
            {
                const auto length = std::min(pieceCase.pieceSize, pieceCase.blockLength - start);
                pieces.select(host, start, length, start == 0, start + length == pieceCase.blockLength);
                ASSERT_EQ(pieces.getParameterCount(), host.getParameterCount());
                for (const auto index : reading.order(piece, host.getParameterCount()))
                {
                    auto* queue = pieces.getParameterData(index);
                    ASSERT_NE(queue, nullptr);
                    auto& hostQueue = host.queues[static_cast<size_t>(index)];
                    EXPECT_EQ(queue->getParameterId(), hostQueue.getParameterId());
                    EXPECT_EQ(everyPointOf(*queue), hostQueue.pointsOfPiece(pieceCase.blockLength, start, length))
                        << "queue " << index << ", piece at " << start;
                }
                EXPECT_EQ(pieces.getParameterData(host.getParameterCount()), nullptr);
            }
        }
}

// A block of many pieces whose every queue carries 10,000 points: read as JUCE's
// wrapper reads a queue (its count, then its last point), each piece costs the
// host reads of its own points, not of the whole queue.
TEST(Vst3PieceParameterChanges, ReadsEachPointOfASortedQueueAFewTimesPerBlock)
{
    constexpr int32 blockLength = 65536, pieceSize = 4096;
    constexpr int pointsPerQueue = 10000, numQueues = 4;
    std::vector<HostQueue> queues;
    for (unsigned queue = 0; queue < numQueues; ++queue)
        queues.emplace_back(queue, randomOffsets(pointsPerQueue, blockLength, queue));
    HostChanges host(std::move(queues));
    quorin::wrapper::Vst3PieceParameterChanges pieces;
    pieces.prepare(numQueues);

    int32 numPieces = 0;
    for (int32 start = 0; start < blockLength; start += pieceSize, ++numPieces)
    {
        pieces.select(host, start, pieceSize, start == 0, start + pieceSize == blockLength);
        for (int32 index = 0; index < numQueues; ++index)
        {
            auto* queue = pieces.getParameterData(index);
            const auto count = queue->getPointCount();
            Point last{};
            EXPECT_EQ(queue->getPoint(count - 1, last.offset, last.value), count > 0 ? kResultTrue : kResultFalse);
        }
    }

    // Once to see that the offsets never go down, once as the cursor passes,
    // once as the wrapper reads it; and the first point behind each piece.
    const auto allowed = static_cast<std::size_t>(numQueues * (3 * pointsPerQueue + 3 * numPieces));
    EXPECT_LE(host.reads(), allowed);
}

// Walked from the block's start, the change offsets give every offset inside
// the block at which a queue the host gives holds a point (up to the first
// point the host fails to give), each once and in order, whatever order the
// points come in; none before the block, at its start or past its end (those
// go with the first and the last piece).
TEST(Vst3ChangeOffsets, GiveEveryOffsetInsideTheBlockOnceInOrder)
{
    for (const auto& pieceCase : pieceCases)
    {
        SCOPED_TRACE(pieceCase.name);
        HostChanges host(pieceCase.queues());
        std::set<int32> expected;
        for (auto& queue : host.queues)
            for (const auto& point : queue.pointsOfPiece(pieceCase.blockLength, 0, pieceCase.blockLength))
                if (point.offset > 0 && point.offset < pieceCase.blockLength)
                    expected.insert(point.offset);

        quorin::wrapper::Vst3ChangeOffsets offsets;
        offsets.prepare(pieceCase.numQueuesWithCursors);
        offsets.start(host);
        std::set<int32> found;
        for (auto position = offsets.nextAfter(0, pieceCase.blockLength); position < pieceCase.blockLength;
             position = offsets.nextAfter(position, pieceCase.blockLength))
            EXPECT_TRUE(found.insert(position).second) << "offset " << position << " given twice";
        EXPECT_EQ(found, expected);
    }
}

// A block whose every sorted queue carries 10,000 points, cut at each of them:
// each cut costs a read or two per queue, not a pass over the queues.
TEST(Vst3ChangeOffsets, ReadEachPointOfASortedQueueAFewTimesPerBlock)
{
    constexpr int32 blockLength = 65536;
    constexpr int pointsPerQueue = 10000, numQueues = 4;
    std::vector<HostQueue> queues;
    for (unsigned queue = 0; queue < numQueues; ++queue)
        queues.emplace_back(queue, randomOffsets(pointsPerQueue, blockLength, queue));
    HostChanges host(std::move(queues));
    quorin::wrapper::Vst3ChangeOffsets offsets;
    offsets.prepare(numQueues);
    offsets.start(host);

    int numCuts = 0;
    for (auto position = offsets.nextAfter(0, blockLength); position < blockLength;
         position = offsets.nextAfter(position, blockLength))
        ++numCuts;

    // Once to see that the offsets never go down, once as the cursor passes;
    // and the first point behind each cut.
    EXPECT_GT(numCuts, 1000);
    EXPECT_LE(host.reads(), static_cast<std::size_t>(numQueues * (2 * pointsPerQueue + numCuts + 1)));
}
