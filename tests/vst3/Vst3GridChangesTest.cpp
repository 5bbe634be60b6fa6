// The host's parameter points put on the control grid: each takes effect at the
// first grid point of the stream at or after its sample, holding the last value
// given up to there, whatever blocks the host cuts the stream into and in
// whatever order it lists its points; pieces start only at grid points that
// hand something over; a host that lies about its counts costs only what it
// gives.

#include "plugin/wrapper/Vst3GridChanges.h"
#include "FakeHostChanges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Steinberg::int32;
using Steinberg::kResultTrue;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

using Point = test::HostPoint;
using test::HostChanges;
using test::HostQueue;

constexpr auto grid = quorin::ControlGrid::spacing;
constexpr auto intMax = std::numeric_limits<int32>::max();
// The parameters' ids the grid is prepared with (the tests' points use 1, 2 and 3).
const std::vector<ParamID> parameterIds{1, 2, 3, 4, 5, 6, 7, 8};

// A host point of the stream, in the order the host lists it.
struct StreamPoint
{
    ParamID id;
    std::int64_t sample;
    ParamValue value;
};

// What a piece handed over, and the stream sample it started at.
struct HandedOver
{
    std::int64_t sample;
    ParamID id;
    ParamValue value;
};

struct GridRun
{
    std::vector<HandedOver> handed;
    std::size_t mostPiecesInAChunk = 0;
};

// The value of every point the host gave at the pieces' starts.
std::vector<HandedOver> handedBy(Steinberg::Vst::IParameterChanges& changes, std::int64_t sample)
{
    std::vector<HandedOver> handed;
    for (int32 i = 0; i < changes.getParameterCount(); ++i)
    {
        auto* queue = changes.getParameterData(i);
        int32 offset = -1;
        ParamValue value = 0.0;
        EXPECT_EQ(queue->getPointCount(), 1);
        EXPECT_EQ(queue->getPoint(0, offset, value), kResultTrue);
        EXPECT_EQ(offset, 0);
        handed.push_back({sample, queue->getParameterId(), value});
    }
    return handed;
}

// Runs the stream's points through the grid as the block splitter does: the
// stream cut into `blocks`, each read in chunks of `prepared` samples and each
// chunk in the pieces the grid cuts; a broken host lists each block's points
// last first.
GridRun runStream(const std::vector<StreamPoint>& points, const std::vector<int32>& blocks, int32 prepared,
                  bool listedLastFirst = false)
{
    quorin::wrapper::Vst3GridChanges changes;
    changes.prepare(parameterIds, prepared);
    GridRun run;
    std::int64_t position = 0;
    for (const auto length : blocks)
    {
        std::map<ParamID, std::vector<Point>> pointsOf;
        for (const auto& point : points)
            if (point.sample >= position && point.sample < position + length)
                pointsOf[point.id].push_back({static_cast<int32>(point.sample - position), point.value});
        std::vector<HostQueue> queues;
        for (auto& [id, queuePoints] : pointsOf)
        {
            if (listedLastFirst)
                std::reverse(queuePoints.begin(), queuePoints.end());
            queues.emplace_back(id, queuePoints);
        }
        HostChanges host(queues);

        for (int32 start = 0; start < length; start += prepared)
        {
            const auto chunkLength = std::min(prepared, length - start);
            changes.readChunk(host, start, chunkLength, length, position + start);
            std::size_t pieces = 0;
            for (int32 pieceStart = 0, pieceEnd = 0; pieceStart < chunkLength; pieceStart = pieceEnd, ++pieces)
            {
                pieceEnd = changes.pieceEnd(pieceStart);
                EXPECT_GT(pieceEnd, pieceStart);
                const auto handed = handedBy(changes.changesAt(pieceStart), position + start + pieceStart);
                run.handed.insert(run.handed.end(), handed.begin(), handed.end());
            }
            run.mostPiecesInAChunk = std::max(run.mostPiecesInAChunk, pieces);
        }
        position += length;
    }
    return run;
}

// The value of `id` in effect at stream sample `sample`: the last handed over up to there.
std::optional<ParamValue> valueInEffect(const std::vector<HandedOver>& handed, ParamID id, std::int64_t sample)
{
    std::optional<ParamValue> value;
    for (const auto& change : handed)
        if (change.id == id && change.sample <= sample)
            value = change.value;
    return value;
}

// ... as the grid promises: the last point the host gave at or before the grid point.
std::optional<ParamValue> valueGivenBy(const std::vector<StreamPoint>& points, ParamID id, std::int64_t gridPoint)
{
    std::optional<ParamValue> value;
    std::int64_t latest = -1;
    for (const auto& point : points)
        if (point.id == id && point.sample <= gridPoint && point.sample >= latest)
        {
            latest = point.sample;
            value = point.value;
        }
    return value;
}

std::vector<int32> blocksOf(int32 length, std::int64_t total)
{
    return std::vector<int32>(static_cast<size_t>((total + length - 1) / length), length);
}

std::vector<int32> randomBlocks(std::int64_t total, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<int32> blocks;
    for (std::int64_t sum = 0; sum < total;)
        sum += blocks.emplace_back(std::uniform_int_distribution<int32>(1, 3000)(random));
    return blocks;
}

// Three parameters: one written every sample for a stretch, one at random
// samples, one at a few samples right around grid points.
std::vector<StreamPoint> streamPoints(std::int64_t total)
{
    std::vector<StreamPoint> points;
    for (std::int64_t sample = 1000; sample < 3000; ++sample)
        points.push_back({1, sample, 0.0001 * static_cast<double>(sample)});
    std::mt19937 random(7);
    std::set<std::int64_t> samples;
    while (samples.size() < 300)
        samples.insert(std::uniform_int_distribution<std::int64_t>(0, total - 1)(random));
    for (const auto sample : samples)
        points.push_back({2, sample, 0.5 + 1.0e-5 * static_cast<double>(sample)});
    for (const std::int64_t sample : {0, 31, 32, 33, 4095, 4096, 4097, 8191})
        points.push_back({3, sample, 0.25 + 1.0e-4 * static_cast<double>(sample)});
    std::stable_sort(points.begin(), points.end(),
                     [](const StreamPoint& a, const StreamPoint& b) { return a.sample < b.sample; });
    return points;
}

struct BlockCase
{
    const char* name;
    std::vector<int32> blocks;
    int32 prepared;
};
} // namespace

TEST(Vst3GridChanges, EveryPointTakesEffectAtTheFirstGridPointAtOrAfterItWhateverTheBlocks)
{
    constexpr std::int64_t total = 12288;
    const auto points = streamPoints(total);
    const BlockCase cases[] = {
        {"blocks of 512", blocksOf(512, total), 512},
        {"blocks of 1", blocksOf(1, total), 512},
        {"blocks of 7", blocksOf(7, total), 512},
        {"blocks of 64", blocksOf(64, total), 64},
        {"blocks of 4096 prepared at 512", blocksOf(4096, total), 512},
        {"one block of 12288 prepared at 4096", blocksOf(12288, total), 4096},
        {"random blocks prepared at 1024", randomBlocks(total, 3), 1024},
        {"random blocks prepared at 100", randomBlocks(total, 4), 100},
    };

    for (const auto listedLastFirst : {false, true})
        for (const auto& blockCase : cases)
        {
            SCOPED_TRACE(std::string(blockCase.name) + (listedLastFirst ? ", points listed last first" : ""));
            const auto run = runStream(points, blockCase.blocks, blockCase.prepared, listedLastFirst);
            for (const auto& change : run.handed)
                ASSERT_EQ(change.sample % grid, 0) << "a change handed over between grid points";
            for (std::int64_t gridPoint = 0; gridPoint < total; gridPoint += grid)
                for (const ParamID id : {1u, 2u, 3u})
                    ASSERT_EQ(valueInEffect(run.handed, id, gridPoint), valueGivenBy(points, id, gridPoint))
                        << "parameter " << id << " at grid point " << gridPoint;
        }
}

TEST(Vst3GridChanges, AChunkRunsInAtMostOnePiecePerGridStepHoweverDenseThePoints)
{
    // Three parameters written at every sample, in blocks of the prepared size and in odd ones.
    constexpr std::int64_t total = 8192;
    std::vector<StreamPoint> points;
    for (std::int64_t sample = 0; sample < total; ++sample)
        for (const ParamID id : {1u, 2u, 3u})
            points.push_back({id, sample, 1.0 / static_cast<double>(sample + 1)});

    for (const auto& [blocks, prepared] : {std::pair{blocksOf(512, total), 512}, std::pair{blocksOf(100, total), 512},
                                           std::pair{blocksOf(4096, total), 512}})
    {
        const auto run = runStream(points, blocks, prepared);
        EXPECT_LE(run.mostPiecesInAChunk, static_cast<std::size_t>(std::min(prepared, blocks.front()) / grid + 2));
    }
}

TEST(Vst3GridChanges, OfPointsAtOneOffsetTheOneGivenLastTakesEffect)
{
    const std::vector<StreamPoint> points{{1, 10, 0.1}, {1, 20, 0.2}, {1, 20, 0.3}, {1, 5, 0.4}};
    const auto run = runStream(points, {512}, 512);
    EXPECT_EQ(valueInEffect(run.handed, 1, 32), std::optional<ParamValue>{0.3});
}

TEST(Vst3GridChanges, AHostThatClaimsMoreThanItGivesCostsOnlyWhatItGives)
{
    quorin::wrapper::Vst3GridChanges changes;
    changes.prepare({1, 2, 3, 4}, 512);

    // A queue that claims INT_MAX points and gives three, beside a host that claims INT_MAX queues.
    HostChanges host({HostQueue(1, {{0, 0.1}, {40, 0.2}, {600, 0.3}}, {}, intMax)}, intMax);
    changes.readChunk(host, 0, 512, 1024, 0);
    changes.readChunk(host, 512, 512, 1024, 512);
    EXPECT_LE(host.pointReads(), 16u);
    EXPECT_LE(host.queueReads, 4u);
    int32 pieceStart = 0;
    std::vector<HandedOver> handed;
    for (; pieceStart < 512; pieceStart = changes.pieceEnd(pieceStart))
    {
        const auto piece = handedBy(changes.changesAt(pieceStart), pieceStart);
        handed.insert(handed.end(), piece.begin(), piece.end());
    }
    // The second chunk starts on the grid: 600 takes effect at 608, 96 into it.
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].sample, 96);
    EXPECT_EQ(handed[0].value, 0.3);
}

TEST(Vst3GridChanges, AFlushHandsOverTheHostsLastPointsAndWhatWasCarriedKeepsItsGridPoint)
{
    quorin::wrapper::Vst3GridChanges changes;
    changes.prepare({1, 2, 3, 4}, 512);

    // A block that ends between grid points carries its last points over.
    HostChanges block({HostQueue(1, {{3, 0.1}}), HostQueue(2, {{5, 0.2}})});
    changes.readChunk(block, 0, 10, 10, 40);
    EXPECT_EQ(changes.pieceEnd(0), 10);
    EXPECT_TRUE(handedBy(changes.changesAt(0), 0).empty());

    // The flush hands over its own points at once; parameter 2, set anew, is no longer carried.
    HostChanges flushed({HostQueue(2, {{0, 0.5}, {0, 0.6}})});
    const auto handed = handedBy(changes.flush(&flushed), 0);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].id, 2u);
    EXPECT_EQ(handed[0].value, 0.6);
    ASSERT_EQ(changes.carriedChanges().size(), 1u);
    EXPECT_EQ(changes.carriedChanges()[0].id, 1u);

    // An empty flush hands nothing over.
    EXPECT_TRUE(handedBy(changes.flush(nullptr), 0).empty());

    // What was carried reaches the next grid point (64, 14 samples into the next block), once.
    changes.readEmptyChunk(64, 50);
    std::vector<HandedOver> later;
    for (int32 pieceStart = 0; pieceStart < 64; pieceStart = changes.pieceEnd(pieceStart))
    {
        const auto piece = handedBy(changes.changesAt(pieceStart), 50 + pieceStart);
        later.insert(later.end(), piece.begin(), piece.end());
    }
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(later[0].id, 1u);
    EXPECT_EQ(later[0].value, 0.1);
    EXPECT_EQ(later[0].sample, 64);
    EXPECT_TRUE(changes.carriedChanges().empty());
}

// A host's ids the plug-in has no parameter for are input like any other: they cut no piece and
// take no room from the parameters' points, however many blocks between two grid points bring new
// ones. (One change per id was carried; the room for them filled with stray ids, and a checking
// build ended the process there.)
TEST(Vst3GridChanges, StrayIdsNeitherCutPiecesNorCrowdOutTheParametersPoints)
{
    quorin::wrapper::Vst3GridChanges changes;
    changes.prepare({1, 2}, 512);

    // Blocks of 4 samples from stream sample 33 on, none with a grid point, each with as many
    // queues as were prepared for: four new stray ids in each of the first three, three and a
    // parameter's point in each of the next three.
    std::int64_t position = 33;
    ParamID stray = 100;
    for (int block = 0; block < 6; ++block, position += 4)
    {
        std::vector<HostQueue> queues;
        for (int32 offset = 0; offset < (block < 3 ? 4 : 3); ++offset)
            queues.emplace_back(stray++, std::vector<Point>{{offset, 0.9}});
        if (block >= 3)
            queues.emplace_back(block % 2 == 0 ? 1u : 2u, std::vector<Point>{{3, 0.1 * block}});
        HostChanges host(std::move(queues));
        changes.readChunk(host, 0, 4, 4, position);
        EXPECT_EQ(changes.pieceEnd(0), 4);
        EXPECT_TRUE(handedBy(changes.changesAt(0), position).empty());
    }

    // A block with a stray id only, at the next grid point (64), hands over the parameters' last
    // points there and nothing of the stray id.
    HostChanges host({HostQueue(200, {{7, 0.9}})});
    changes.readChunk(host, 0, 64, 64, position);
    std::vector<HandedOver> handed;
    for (int32 pieceStart = 0; pieceStart < 64; pieceStart = changes.pieceEnd(pieceStart))
    {
        const auto piece = handedBy(changes.changesAt(pieceStart), position + pieceStart);
        handed.insert(handed.end(), piece.begin(), piece.end());
    }
    EXPECT_EQ(valueInEffect(handed, 1, 64), std::optional<ParamValue>{0.1 * 4});
    EXPECT_EQ(valueInEffect(handed, 2, 64), std::optional<ParamValue>{0.1 * 5});
    EXPECT_EQ(handed.size(), 2u);
    for (const auto& change : handed)
        EXPECT_EQ(change.sample, 64);
    EXPECT_TRUE(changes.carriedChanges().empty());
}
