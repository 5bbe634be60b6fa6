// The blocks a session file can hold, handed to the built VST3 as a host does
// (IComponent::setState) and saved again (IComponent::getState).

#include "Vst3RawHost.h"
#include "plugin/wrapper/StateBlockLimit.h"
#include "support/SessionFileChecks.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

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

namespace
{
// The component's state after "mix" was moved from its default.
std::vector<char> changedSession()
{
    host::Vst3RawHost source(VORNALT_VST3_BUNDLE);
    if (!source.isLoaded() || !source.prepare(48000.0, 512, true))
        return {};
    juce::AudioBuffer<float> input(4, 512), output(2, 512);
    input.clear();
    if (source.process(512, input.getArrayOfWritePointers(), input.getArrayOfWritePointers() + 2,
                       output.getArrayOfWritePointers(),
                       {{host::Vst3RawHost::parameterIdOf("mix"), 0, 0.3}}) != Steinberg::kResultTrue)
        return {};
    return source.saveState();
}
} // namespace

// A state block longer than any the wrapper reads is refused once that many bytes are read, whatever
// it holds (here a session block the reader would take, padded), through a stream that tells its
// size and one that does not; the instance keeps its state. The longest block allowed is restored.
TEST(Vst3StateBlocks, BlocksLongerThanAStateBlockAreRefused)
{
    const auto session = changedSession();
    ASSERT_FALSE(session.empty());

    for (const auto sizeableStream : {false, true})
    {
        SCOPED_TRACE(sizeableStream ? "a stream that tells its size" : "a plain stream");
        host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
        ASSERT_TRUE(plugin.isLoaded());
        const auto before = plugin.saveState();
        ASSERT_NE(before, session);

        auto padded = session;
        padded.resize(quorin::wrapper::largestStateBlock + 1);
        EXPECT_EQ(plugin.restoreState(padded, sizeableStream), Steinberg::kResultFalse);
        EXPECT_EQ(plugin.saveState(), before);

        padded.resize(quorin::wrapper::largestStateBlock);
        EXPECT_EQ(plugin.restoreState(padded, sizeableStream), Steinberg::kResultTrue);
        EXPECT_EQ(plugin.saveState(), session);
    }
}

// A stream may give fewer bytes a read than asked for, and hosts' streams report sizes too small or
// too large: the state is read on to the stream's end and restored. A stream that fails on the way or
// says it gave more bytes than it did, and a block the session reader refuses, are answered with
// kResultFalse, and the instance keeps its state.
TEST(Vst3StateBlocks, StreamsAreReadToTheirEnd)
{
    const auto session = changedSession();
    ASSERT_FALSE(session.empty());
    const auto half = static_cast<Steinberg::int64>(session.size() / 2);
    auto refusedBlock = session;
    refusedBlock[20] = '<';

    using Manner = host::Vst3RawHost::StreamManner;
    struct Case
    {
        const char* name;
        Manner manner;
        bool restored;
        const std::vector<char>& bytes;
    };
    const Case cases[]{
        {"100 bytes a read", {true, -1, 100}, true, session},
        {"100 bytes a read, its size untold", {false, -1, 100}, true, session},
        {"half its size reported", {true, half}, true, session},
        {"half its size reported, 100 bytes a read", {true, half, 100}, true, session},
        {"twice its size reported", {true, 4 * half}, true, session},
        {"failing half-way", {true, -1, 0, session.size() / 2}, false, session},
        {"failing half-way, its size untold", {false, -1, 0, session.size() / 2}, false, session},
        {"4 KB more said than given", {true, -1, 100, SIZE_MAX, 4096}, false, session},
        {"4 KB more said than given, its size untold", {false, -1, 100, SIZE_MAX, 4096}, false, session},
        {"a block the session reader refuses", {true}, false, refusedBlock},
    };
    for (const auto& [name, manner, restored, bytes] : cases)
    {
        SCOPED_TRACE(name);
        host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
        ASSERT_TRUE(plugin.isLoaded());
        const auto before = plugin.saveState();
        ASSERT_NE(before, session);
        EXPECT_EQ(plugin.restoreState(bytes, manner), restored ? Steinberg::kResultTrue : Steinberg::kResultFalse);
        EXPECT_EQ(plugin.saveState(), restored ? session : before);
    }
}

// A stream may take fewer bytes a write than handed over, as IBStream allows: the state is written on
// until the stream holds all of it, whatever the chunking, and getState answers kResultOk. A stream
// that stops short (fails on the way, takes nothing, or says it took more than it was handed) is
// answered with kResultFalse: the host must not keep what it holds as the instance's state.
TEST(Vst3StateBlocks, StatesAreWrittenWholeOrAnsweredAsAFailure)
{
    host::Vst3RawHost plugin(VORNALT_VST3_BUNDLE);
    ASSERT_TRUE(plugin.isLoaded());
    const auto session = changedSession();
    ASSERT_EQ(plugin.restoreState(session), Steinberg::kResultTrue);
    const auto whole = plugin.saveState();
    ASSERT_EQ(whole, session);

    using Manner = host::Vst3RawHost::StreamManner;
    using Portion = Manner::Portion;
    struct Case
    {
        const char* name;
        Manner manner;
        bool written;
    };
    const Case cases[]{
        {"as much as handed over", {}, true},
        {"100 bytes a write", {false, -1, 100}, true},
        {"1 byte a write", {false, -1, 1}, true},
        {"half of each write", {false, -1, 0, SIZE_MAX, 0, Portion::half}, true},
        {"nothing taken", {false, -1, 0, SIZE_MAX, 0, Portion::none}, false},
        {"failing half-way", {false, -1, 0, whole.size() / 2}, false},
        {"failing half-way, 100 bytes a write", {false, -1, 100, whole.size() / 2}, false},
        {"failing before the last byte", {false, -1, 0, whole.size() - 1}, false},
        {"failing at once", {false, -1, 0, 0}, false},
        {"4 KB more said than taken", {false, -1, 100, SIZE_MAX, 4096}, false},
    };
    for (const auto& [name, manner, written] : cases)
    {
        SCOPED_TRACE(name);
        const auto saved = plugin.saveState(manner);
        EXPECT_EQ(saved.answer, written ? Steinberg::kResultOk : Steinberg::kResultFalse);
        if (written)
        {
            EXPECT_EQ(saved.bytes, whole);
        }
    }
}
