#pragma once

// Restores each block of sessionFileCases() into an instance as a host drives it, and checks that
// the call returns, that the state afterwards is what it must be (the state before, or the session
// the block was made from), and that what the instance saves next is that state's own canonical
// block, which a second instance restores and saves again byte for byte.

#include "support/SessionChunks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace test
{
// One instance of the plug-in as a host drives it: session chunks in and out.
class SessionHostInstance
{
public:
    virtual ~SessionHostInstance() = default;
    virtual void restore(const juce::MemoryBlock& chunk) = 0;
    virtual juce::MemoryBlock save() = 0;
};

using MakeSessionHostInstance = std::function<std::unique_ptr<SessionHostInstance>()>;

// A saved chunk beside the text expected, both shortened: a block can be megabytes long.
inline std::string describe(const juce::MemoryBlock& saved, const std::string& expected)
{
    const auto shortened = [](const std::string& text)
    { return text.size() <= 300 ? text : text.substr(0, 300) + "... (" + std::to_string(text.size()) + " bytes)"; };
    return "saved: " + shortened(textOfChunk(saved)) + "\nexpected: " + shortened(expected);
}

inline void checkSessionFileCase(const SessionCase& sessionCase, const MakeSessionHostInstance& makeInstance)
{
    using Outcome = SessionCase::Outcome;
    auto instance = makeInstance();
    const auto defaults = textOfChunk(instance->save());

    const auto savedAfter = [&](const std::string& text)
    {
        instance->restore(wrapSessionText(text));
        return instance->save();
    };
    const auto session =
        savedAfter("<" + rootName + " scale_fac_id=\"1.5\"><PARAM id=\"mix\" value=\"0.8\"/>" +
                   "<PARAM id=\"input\" value=\"6.0\"/><NonAudioParameters soloNode=\"1\" selectedFilter=\"2\" " +
                   "selectedFilters=\"5\" selectedTab=\"3\"/></" + rootName + ">");
    const auto before = savedAfter(underThePluginsRoot("<PARAM id=\"mix\" value=\"0.25\"/>"));
    ASSERT_NE(session, before);
    const auto sessionText = textOfChunk(session);
    const auto text = sessionCase.textFrom(sessionText);
    ASSERT_FALSE(text.empty());

    std::string expected;
    switch (sessionCase.outcome)
    {
        case Outcome::keepsTheState:
            expected = textOfChunk(before);
            break;
        case Outcome::restoresTheSession:
            expected = sessionText;
            break;
        case Outcome::restoresWithMixAtItsDefault:
        {
            const std::string key = "id=\"mix\" value=\"";
            const auto start = defaults.find(key) + key.size();
            expected =
                withParameterValue(sessionText, "mix", defaults.substr(start, defaults.find('"', start) - start));
            break;
        }
        case Outcome::restoresAsThePlainBlock:
            expected = textOfChunk(savedAfter(sessionCase.plainTextFrom(sessionText)));
            break;
    }

    instance->restore(before);
    instance->restore(wrapSessionText(text));
    const auto saved = instance->save();
    EXPECT_TRUE(textOfChunk(saved) == expected) << describe(saved, expected);

    auto second = makeInstance();
    second->restore(saved);
    const auto savedBySecond = second->save();
    EXPECT_TRUE(savedBySecond == saved) << "a second instance does not take what this one saved: "
                                        << describe(savedBySecond, textOfChunk(saved));
}

// The test suite `Suite` over every case, each test named after its case, driving instances of
// `Instance` (a SessionHostInstance with isLoaded()).
#define VORNALT_SESSION_FILE_TESTS(Suite, Instance)                                                                    \
    class Suite : public ::testing::TestWithParam<::test::SessionCase>                                                 \
    {                                                                                                                  \
    };                                                                                                                 \
                                                                                                                       \
    TEST_P(Suite, RestoresWhatASessionOfOursHoldsAndRefusesTheRest)                                                    \
    {                                                                                                                  \
        ASSERT_TRUE(Instance().isLoaded());                                                                            \
        ::test::checkSessionFileCase(GetParam(), [] { return std::make_unique<Instance>(); });                         \
    }                                                                                                                  \
                                                                                                                       \
    INSTANTIATE_TEST_SUITE_P(Blocks, Suite, ::testing::ValuesIn(::test::sessionFileCases()),                           \
                             [](const ::testing::TestParamInfo<::test::SessionCase>& caseInfo)                         \
                             { return ::test::testNameOf(caseInfo.param.name); })
} // namespace test
