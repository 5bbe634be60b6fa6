#pragma once

#include <juce_events/juce_events.h>

namespace afw::gui
{
// One process-wide Content, made on first use and deleted when JUCE shuts down (the last plug-in
// instance of the process going away), so that nothing made with JUCE outlives the framework.
// Every caller shares the same object: an editor opened later never replaces what an open editor
// is painting with. Message thread only.
template<typename Content>
class SharedUntilShutdown final : private juce::DeletedAtShutdown
{
public:
    static Content& get()
    {
        JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED

        if (instance == nullptr)
            instance = new SharedUntilShutdown();

        return instance->content;
    }

    // Whether the shared object exists at the moment.
    static bool exists() noexcept { return instance != nullptr; }

private:
    SharedUntilShutdown() = default;
    ~SharedUntilShutdown() override { instance = nullptr; }

    Content content;

    static inline SharedUntilShutdown* instance = nullptr;

    JUCE_DECLARE_NON_COPYABLE(SharedUntilShutdown)
};
} // namespace afw::gui
