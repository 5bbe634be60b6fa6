// The blocks a session file can hold, handed to the built LV2 through its state interface as a host
// restores a session, and saved again.

#include "Lv2RawHost.h"
#include "support/SessionFileChecks.h"

#include <gtest/gtest.h>

namespace
{
class Lv2Instance final : public test::SessionHostInstance
{
public:
    Lv2Instance()
        : host(VORNALT_LV2_BUNDLE, VORNALT_LV2_URI, 48000.0, 512)
    {
    }

    bool isLoaded() const { return host.isLoaded(); }

    void restore(const juce::MemoryBlock& chunk) override
    {
        host.restoreStateText(chunk.toBase64Encoding().toStdString());
    }

    juce::MemoryBlock save() override
    {
        juce::MemoryBlock chunk;
        chunk.fromBase64Encoding(host.savedStateText());
        return chunk;
    }

private:
    host::Lv2RawHost host;
};
} // namespace

VORNALT_SESSION_FILE_TESTS(Lv2SessionFile, Lv2Instance);
