#pragma once

// A host's block changes as the raw VST 3 interfaces give them: the raw host
// (Vst3RawHost) hands its blocks' changes over in them, and the tests of how
// the plug-in reads them make them misbehave: a queue may fail to give some of
// its points and may claim more than it holds, the changes may claim more
// queues than they hold, and every call the plug-in makes is counted.

#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace test
{
// One point of a host's queue.
struct HostPoint
{
    Steinberg::int32 offset;
    Steinberg::Vst::ParamValue value;

    bool operator==(const HostPoint& other) const { return offset == other.offset && value == other.value; }
};

// The changes of one parameter: the points at `unreadable` fail, and the queue
// claims `claimedCount` points when that is not negative.
class HostQueue final : public Steinberg::Vst::IParamValueQueue
{
public:
    HostQueue(Steinberg::Vst::ParamID parameterId, std::vector<HostPoint> givenPoints,
              std::set<Steinberg::int32> unreadable = {}, Steinberg::int32 claimedCount = -1)
        : id(parameterId)
        , points(std::move(givenPoints))
        , failing(std::move(unreadable))
        , claimed(claimedCount)
    {
    }

    Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return ++calls, id; }
    Steinberg::int32 PLUGIN_API getPointCount() override
    {
        ++calls;
        return claimed >= 0 ? claimed : static_cast<Steinberg::int32>(points.size());
    }
    Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& offset,
                                           Steinberg::Vst::ParamValue& value) override
    {
        ++calls;
        ++pointReads;
        if (index < 0 || index >= static_cast<Steinberg::int32>(points.size()) || failing.count(index) != 0)
            return Steinberg::kResultFalse;
        offset = points[static_cast<std::size_t>(index)].offset;
        value = points[static_cast<std::size_t>(index)].value;
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32, Steinberg::Vst::ParamValue, Steinberg::int32&) override
    {
        return ++calls, Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // Every call of the queue's own, and the points asked for among them.
    std::uint64_t calls = 0;
    std::uint64_t pointReads = 0;

private:
    Steinberg::Vst::ParamID id;
    std::vector<HostPoint> points;
    std::set<Steinberg::int32> failing;
    Steinberg::int32 claimed;
};

// A block's changes: `queues`, of which the host claims `claimedCount` when
// that is not negative.
class HostChanges final : public Steinberg::Vst::IParameterChanges
{
public:
    explicit HostChanges(std::vector<HostQueue> hostQueues, Steinberg::int32 claimedCount = -1)
        : queues(std::move(hostQueues))
        , claimed(claimedCount)
    {
    }

    Steinberg::int32 PLUGIN_API getParameterCount() override
    {
        ++calls;
        return claimed >= 0 ? claimed : static_cast<Steinberg::int32>(queues.size());
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override
    {
        ++calls;
        ++queueReads;
        return index >= 0 && index < static_cast<Steinberg::int32>(queues.size())
                   ? &queues[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID&,
                                                                  Steinberg::int32&) override
    {
        return ++calls, nullptr;
    }

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** object) override
    {
        *object = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    // The points asked for of all queues.
    std::uint64_t pointReads() const
    {
        std::uint64_t total = 0;
        for (const auto& queue : queues)
            total += queue.pointReads;
        return total;
    }

    // Every call made to the changes and their queues.
    std::uint64_t allCalls() const
    {
        auto total = calls;
        for (const auto& queue : queues)
            total += queue.calls;
        return total;
    }

    std::vector<HostQueue> queues;
    // Calls of the changes' own, and the queues asked for among them.
    std::uint64_t calls = 0;
    std::uint64_t queueReads = 0;

private:
    Steinberg::int32 claimed;
};
} // namespace test
