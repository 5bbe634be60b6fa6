#include "gui/ParameterFollower.h"

#include "support/MessageLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace
{
// A parameter from 0 to 100 that can run something of the test's right after the message thread
// has stored a new value, before the parameter tells its listeners: the moment at which a host's
// audio thread may set it too.
class InterruptibleParameter final : public juce::RangedAudioParameter
{
public:
    InterruptibleParameter()
        : juce::RangedAudioParameter(juce::ParameterID{"amount", 1}, "Amount")
    {
    }

    std::function<void()> afterMessageThreadStore;

    const juce::NormalisableRange<float>& getNormalisableRange() const override { return range; }
    float getValue() const override { return value.load(); }
    void setValue(float newValue) override
    {
        value.store(newValue);
        if (afterMessageThreadStore != nullptr && juce::MessageManager::existsAndIsCurrentThread())
            std::exchange(afterMessageThreadStore, nullptr)();
    }
    float getDefaultValue() const override { return 0.0f; }
    juce::String getName(int) const override { return "Amount"; }
    juce::String getLabel() const override { return {}; }
    float getValueForText(const juce::String& text) const override { return text.getFloatValue() / 100.0f; }

private:
    juce::NormalisableRange<float> range{0.0f, 100.0f};
    std::atomic<float> value{0.0f};
};

// Sets the parameter from a thread of its own, as a host's audio thread does, and waits for it.
void setFromAnotherThread(juce::RangedAudioParameter& parameter, float normalised)
{
    std::thread([&] { parameter.setValueNotifyingHost(normalised); }).join();
}

struct ParameterFollowerTest : ::testing::Test
{
    InterruptibleParameter parameter;
    float shown = -1.0f;
    quorin::ParameterFollower follower{parameter, [this](float value) { shown = value; }};
};

TEST_F(ParameterFollowerTest, AChangeFromAnotherThreadIsShownOnTheMessageThread)
{
    setFromAnotherThread(parameter, 0.5f);
    EXPECT_EQ(shown, -1.0f) << "told on the other thread";
    EXPECT_TRUE(test::deliverMessagesUntil([&] { return shown == 50.0f; })) << shown;
}

// The message thread sets 75; the other thread sets 25 between the store of 75 and its
// notification, and its own notification comes first. The parameter ends at 25, and so must the
// control, though the message thread's notification, the last to arrive, carries 75.
TEST_F(ParameterFollowerTest, AChangeFromAnotherThreadThatOvertakesOneOfTheMessageThreadIsTheOneShown)
{
    parameter.afterMessageThreadStore = [&] { setFromAnotherThread(parameter, 0.25f); };
    parameter.setValueNotifyingHost(0.75f);
    ASSERT_EQ(parameter.getValue(), 0.25f);

    EXPECT_EQ(shown, 25.0f);
    // Nor does a later collection bring the wrong value back.
    test::deliverPendingMessages(3 * quorin::ParameterFollower::collectionIntervalMs);
    EXPECT_EQ(shown, 25.0f);
}
} // namespace
