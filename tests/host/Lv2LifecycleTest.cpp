#include "Lv2RawHost.h"
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

// Parameters that are all in 0..1, moved together by the host's automation.
const char* const automatedIds[] = {
    "mix",          "color",     "saturation",     "pull",        "speed",       "wow",      "shake",    "hiss",
    "squeal",       "harm",      "magnet",         "resonator",   "phase",       "doubler",  "detune",   "phaseSC",
    "resSC",        "satSC",     "harmSC",         "wowSC",       "flutterSC",   "hissSC",   "squealSC", "vibratoRange",
    "vibratoSpeed", "phaserRes", "phaserFeedback", "phaserDepth", "phaserWidth", "resoRes1", "resoRes2", "resoRes3",
    "pull0",        "pull1",     "pull2"};

// One LV2 instance as a host runs it: every audio port connected to a buffer of its own.
class RunningInstance
{
public:
    RunningInstance()
        : lv2(host::bundlePath(host::Format::lv2).toStdString(), VORNALT_LV2_URI, sampleRate, blockSize)
    {
        if (!lv2.isLoaded())
            return;
        for (const auto& port : lv2.getAudioPorts())
        {
            buffers.emplace_back(blockSize, port.isInput ? 0.25f : 0.0f);
            lv2.connect(port.index, buffers.back().data());
        }
        lv2.activate();
    }

    bool isLoaded() const { return lv2.isLoaded(); }

    // Runs blocks while the host moves a few parameters, as automation does; the plug-in's parameter
    // state then has values to write back into its tree on its next timer tick.
    void run(int blocks)
    {
        for (int block = 0; block < blocks; ++block)
        {
            automation = automation > 0.9f ? 0.1f : automation + 0.13f;
            for (const auto* id : automatedIds)
                lv2.setParameter(id, automation);
            lv2.run(blockSize);
        }
    }

    host::Lv2RawHost lv2;

private:
    std::vector<std::vector<float>> buffers;
    float automation = 0.0f;
};
} // namespace

// A host destroys instances at any moment, also while the plug-in's message thread is about to run
// the parameter state's timer (every 100 ms). Instances live 80 to 130 ms here, several at a time,
// so that hundreds of destructions fall around a timer tick.
TEST(Lv2Lifecycle, SurvivesCreatingRunningAndDestroyingHundredsOfInstances)
{
    constexpr int instances = 300;
    constexpr size_t alive = 12;
    std::mt19937 random(3);
    std::uniform_int_distribution<int> pauseMs(8, 12);

    std::deque<std::unique_ptr<RunningInstance>> running;
    for (int created = 0; created < instances; ++created)
    {
        running.push_back(std::make_unique<RunningInstance>());
        ASSERT_TRUE(running.back()->isLoaded());

        // Every live instance runs a block with automation, as the tracks of a session do, and the
        // oldest goes right after its block.
        for (auto& instance : running)
            instance->run(1);
        if (running.size() > alive)
            running.pop_front();
        std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs(random)));
    }
    running.clear();
}

// After a session restore the host's controls must show the restored values: the plug-in reports
// them to the host in the run that follows, as it reports its own changes.
TEST(Lv2State, ReportsTheRestoredValuesToTheHost)
{
    RunningInstance instance;
    ASSERT_TRUE(instance.isLoaded());
    auto& lv2 = instance.lv2;
    lv2.run(blockSize);

    lv2.setParameter("output", 6.0f);
    lv2.setParameter("wow", 0.75f);
    lv2.run(blockSize);
    const auto saved = lv2.saveState();
    ASSERT_NE(saved, nullptr);

    // Values the host sets are the host's already: they are not reported back.
    lv2.setParameter("output", -6.0f);
    lv2.setParameter("wow", 0.0f);
    lv2.run(blockSize);
    EXPECT_TRUE(lv2.parameterUpdatesOfLastRun().empty());

    lv2.restoreState(saved);
    lv2.run(blockSize);

    std::map<std::string, float> reported;
    for (const auto& update : lv2.parameterUpdatesOfLastRun())
        reported[update.id] = update.value;
    ASSERT_EQ(reported.count("output"), 1u) << "the restored output gain is not reported to the host";
    EXPECT_FLOAT_EQ(reported["output"], 6.0f);
    ASSERT_EQ(reported.count("wow"), 1u) << "the restored wow amount is not reported to the host";
    EXPECT_FLOAT_EQ(reported["wow"], 0.75f);
}

// A host that asks (patch:Get) gets the current value of every parameter, or of the one it names,
// in the run that carries the question, as patch:Set messages like any reported change: hosts that
// show reported values get back in step with the plug-in.
TEST(Lv2PatchGet, ReportsTheCurrentValuesTheHostAsksFor)
{
    RunningInstance instance;
    ASSERT_TRUE(instance.isLoaded());
    auto& lv2 = instance.lv2;
    auto expected = lv2.declaredParameterDefaults();
    ASSERT_EQ(expected.size(), 125u);
    lv2.run(blockSize);

    const std::map<std::string, float> moved = {{"output", 6.0f}, {"wow", 0.75f}, {"filterFreq2", 2500.0f}};
    for (const auto& [id, value] : moved)
    {
        lv2.setParameter(id, value);
        expected[id] = value;
    }
    lv2.run(blockSize);
    ASSERT_TRUE(lv2.parameterUpdatesOfLastRun().empty());

    const auto reportedOnRequest = [&lv2](const std::string& id, const std::string& subject)
    {
        lv2.requestParameterValues(id, subject);
        lv2.run(blockSize);
        std::map<std::string, float> reported;
        for (const auto& update : lv2.parameterUpdatesOfLastRun())
            EXPECT_TRUE(reported.emplace(update.id, update.value).second) << update.id << " reported twice";
        return reported;
    };

    const auto all = reportedOnRequest({}, {});
    ASSERT_EQ(all.size(), expected.size());
    for (const auto& [id, value] : expected)
    {
        ASSERT_EQ(all.count(id), 1u) << id;
        EXPECT_NEAR(all.at(id), value, 1e-4f * std::max(1.0f, std::abs(value))) << id;
    }

    // Answered once: the next run reports nothing.
    lv2.run(blockSize);
    EXPECT_TRUE(lv2.parameterUpdatesOfLastRun().empty());

    const auto one = reportedOnRequest("wow", {});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one.at("wow"), 0.75f);

    // Questions that are not about one of our parameters get no answer.
    EXPECT_TRUE(reportedOnRequest("noSuchParameter", {}).empty());
    EXPECT_TRUE(reportedOnRequest({}, "urn:vornalt-test:another-plugin").empty());
    EXPECT_TRUE(reportedOnRequest("wow", "urn:vornalt-test:another-plugin").empty());
}
