// The blocks a session file can hold, handed to the built VST3 as a host does
// (IComponent::setState) and saved again (IComponent::getState).

#include "Vst3RawHost.h"
#include "support/SessionFileChecks.h"

#include <gtest/gtest.h>

namespace
{
class Vst3Instance final : public test::SessionHostInstance
{
public:
    Vst3Instance()
        : host(VORNALT_VST3_BUNDLE)
    {
    }

    bool isLoaded() const { return host.isLoaded(); }

    void restore(const juce::MemoryBlock& chunk) override
    {
        const auto* bytes = static_cast<const char*>(chunk.getData());
        host.restoreState(std::vector<char>(bytes, bytes + chunk.getSize()));
    }

    // The session chunk at the start of the component's state; JUCE's wrapper appends its own data.
    juce::MemoryBlock save() override
    {
        const auto state = host.saveState();
        if (state.size() < 9)
            return {};
        const auto length = juce::ByteOrder::littleEndianInt(state.data() + 4);
        return juce::MemoryBlock(state.data(), std::min<size_t>(state.size(), size_t{9} + length));
    }

private:
    host::Vst3RawHost host;
};
} // namespace

VORNALT_SESSION_FILE_TESTS(Vst3SessionFile, Vst3Instance);
