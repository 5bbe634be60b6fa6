// The built LV2 driven by hosts that break LV2's rules: state functions handed
// over as NULL or failing, state texts whose size runs past their buffer, blocks the
// session reader refuses, and events, objects and sequences that claim more
// than the host's buffer holds. Each is refused or passed over, with nothing
// read past what the host handed over (this test also runs under
// AddressSanitizer, which fails such a read), and the instance goes on as
// before.

#include "Lv2RawHost.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>
#include <lv2/atom/atom.h>
#include <lv2/patch/patch.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using host::Lv2RawHost;

struct Instance
{
    static constexpr int blockSize = 256;

    Instance()
    {
        input.clear();
        for (const auto& port : lv2.getAudioPorts())
            lv2.connect(port.index, port.isInput ? input.getWritePointer(numInputs++) : output.getWritePointer(0));
        lv2.activate();
    }

    Lv2RawHost lv2{VORNALT_LV2_BUNDLE, VORNALT_LV2_URI, 48000.0, blockSize};
    int numInputs = 0;
    juce::AudioBuffer<float> input{4, blockSize}, output{1, blockSize};
};

// A session text with another value of "mix" than a fresh instance has.
std::string changedSessionText()
{
    Instance source;
    source.lv2.setParameter("mix", 0.3f);
    source.lv2.run(Instance::blockSize);
    return source.lv2.savedStateText();
}

TEST(Lv2BrokenHosts, StateFunctionsHandedOverAsNullAreRefused)
{
    Instance instance;
    ASSERT_TRUE(instance.lv2.isLoaded());
    const auto before = instance.lv2.savedStateText();
    EXPECT_NE(instance.lv2.saveStateWithoutStoreFunction(), LV2_STATE_SUCCESS);
    EXPECT_NE(instance.lv2.restoreStateWithoutRetrieveFunction(), LV2_STATE_SUCCESS);
    EXPECT_EQ(instance.lv2.savedStateText(), before);
}

// A save whose store function fails is answered with the store's error, never with success: the
// host must not keep a session without the instance's state.
TEST(Lv2BrokenHosts, SavesIntoAFailingStoreAreAnsweredAsAFailure)
{
    Instance instance;
    ASSERT_TRUE(instance.lv2.isLoaded());
    for (const auto answer : {LV2_STATE_ERR_UNKNOWN, LV2_STATE_ERR_BAD_TYPE, LV2_STATE_ERR_BAD_FLAGS,
                              LV2_STATE_ERR_NO_SPACE, LV2_STATE_SUCCESS})
        EXPECT_EQ(instance.lv2.saveStateIntoStoreAnswering(answer), answer);
}

// A state text is restored when it ends (its null) within the size given, read no
// further than that end; one that does not end within it, or whose block the
// session reader refuses, is refused and the instance keeps its state.
TEST(Lv2BrokenHosts, StateTextsAreReadOnlyToTheirEnd)
{
    const auto session = changedSessionText();
    juce::MemoryBlock brokenBlock;
    ASSERT_TRUE(brokenBlock.fromBase64Encoding(session));
    static_cast<char*>(brokenBlock.getData())[20] = '<';

    struct Case
    {
        const char* name;
        std::string text;
        size_t sizeBeyond;
        bool restored;
    };
    const Case cases[]{
        {"a session, its size 4 KB past its end", session, 1 + 4096, true},
        {"a session, its size its bytes and null", session, 1, true},
        {"a session cut short, its size 4 KB past its end", session.substr(0, session.size() / 2), 1 + 4096, false},
        {"a session without its null within its size", session, 0, false},
        {"a block the session reader refuses", brokenBlock.toBase64Encoding().toStdString(), 1, false},
    };
    for (const auto& [name, text, sizeBeyond, restored] : cases)
    {
        SCOPED_TRACE(name);
        Instance instance;
        ASSERT_TRUE(instance.lv2.isLoaded());
        const auto before = instance.lv2.savedStateText();
        ASSERT_NE(before, session);
        EXPECT_EQ(instance.lv2.restoreStateText(text, sizeBeyond) == LV2_STATE_SUCCESS, restored);
        EXPECT_EQ(instance.lv2.savedStateText(), restored ? session : before);
    }
}

// The bytes of an input sequence behind its header, as a host lays them out.
class SequenceBytes
{
public:
    SequenceBytes() { add32(0), add32(0); }

    void event(LV2_URID type, const std::vector<uint8_t>& body)
    {
        add32(0), add32(0); // the time in frames
        add32(static_cast<uint32_t>(body.size())), add32(type);
        bytes.insert(bytes.end(), body.begin(), body.end());
        bytes.resize((bytes.size() + 7) / 8 * 8, 0);
    }

    // `body`, of whole 8-byte words, ends where the host's buffer ends, behind an event of
    // `fillerType` that takes the room before it.
    void eventAtBufferEnd(LV2_URID fillerType, LV2_URID type, const std::vector<uint8_t>& body)
    {
        const auto room = Lv2RawHost::eventBufferSize - sizeof(LV2_Atom) - bytes.size();
        event(fillerType, std::vector<uint8_t>(room - 2 * sizeof(LV2_Atom_Event) - body.size(), 0));
        event(type, body);
    }

    std::vector<uint8_t> bytes;

private:
    void add32(uint32_t value)
    {
        const auto* raw = reinterpret_cast<const uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof(value));
    }
};

// An object's body: its type, then each property as a key and an atom of `size` bytes (which may
// claim fewer than it holds), the value padded to whole words.
struct Property
{
    LV2_URID key, type;
    uint32_t size;
    std::vector<uint8_t> value;
};

std::vector<uint8_t> objectBody(LV2_URID objectType, const std::vector<Property>& properties)
{
    std::vector<uint32_t> words{0, objectType};
    for (const auto& property : properties)
    {
        words.insert(words.end(), {property.key, 0, property.size, property.type});
        auto value = property.value;
        value.resize((value.size() + 7) / 8 * 8, 0);
        for (size_t at = 0; at < value.size(); at += 4)
        {
            uint32_t word = 0;
            std::memcpy(&word, value.data() + at, 4);
            words.push_back(word);
        }
    }
    std::vector<uint8_t> body(words.size() * 4);
    std::memcpy(body.data(), words.data(), body.size());
    return body;
}

template<typename Value>
std::vector<uint8_t> bytesOf(Value value)
{
    std::vector<uint8_t> bytes(sizeof(value));
    std::memcpy(bytes.data(), &value, sizeof(value));
    return bytes;
}

// Each sequence begins with a whole patch:Set of "mix", which is taken, and
// then holds what a broken host sends; nothing past the host's buffer is read.
TEST(Lv2BrokenHosts, EventsClaimingMoreThanTheBufferHoldsArePassedOver)
{
    Instance instance;
    auto& lv2 = instance.lv2;
    ASSERT_TRUE(lv2.isLoaded());
    const auto object = lv2.urid(LV2_ATOM__Object);
    const auto urid = lv2.urid(LV2_ATOM__URID);
    const auto mix = lv2.urid(VORNALT_LV2_URI ":mix");
    const auto other = lv2.urid("urn:quorin:filler");
    const auto patchGet = lv2.urid(LV2_PATCH__Get);
    const auto property = lv2.urid(LV2_PATCH__property);

    struct Case
    {
        const char* name;
        std::function<void(SequenceBytes&)> add;
        uint32_t claimedSize; // 0: what the bytes hold
    };
    const Case cases[]{
        {"an object event of size 0", [&](SequenceBytes& s) { s.eventAtBufferEnd(other, object, {}); }, 0},
        {"a patch:Get whose property is a URID of size 0",
         [&](SequenceBytes& s) {
             s.eventAtBufferEnd(other, object, objectBody(patchGet, {{property, urid, 0, {}}}));
         },
         0},
        {"a sequence claiming 1 MB", [](SequenceBytes&) {}, 1 << 20},
        {"an object event claiming 4 KB behind its header at the end of the sequence",
         [&](SequenceBytes& s)
         {
             s.eventAtBufferEnd(other, object, {});
             std::memcpy(s.bytes.data() + s.bytes.size() - 8, bytesOf(uint32_t{4096}).data(), 4);
         },
         0},
    };

    float value = 0.2f;
    for (const auto& [name, add, claimedSize] : cases)
    {
        SCOPED_TRACE(name);
        SequenceBytes sequence;
        sequence.event(object, objectBody(lv2.urid(LV2_PATCH__Set), {{property, urid, 4, bytesOf(mix)},
                                                                     {lv2.urid(LV2_PATCH__value),
                                                                      lv2.urid(LV2_ATOM__Float), 4, bytesOf(value)}}));
        add(sequence);
        lv2.sendRawEvents(sequence.bytes, claimedSize > 0 ? claimedSize : static_cast<uint32_t>(sequence.bytes.size()));
        lv2.run(Instance::blockSize);
        EXPECT_TRUE(std::isfinite(instance.output.getMagnitude(0, 0, Instance::blockSize)));

        lv2.requestParameterValues("mix");
        lv2.run(Instance::blockSize);
        const auto updates = lv2.parameterUpdatesOfLastRun();
        const auto reported = std::find_if(updates.begin(), updates.end(), [](const auto& u) { return u.id == "mix"; });
        ASSERT_NE(reported, updates.end());
        EXPECT_FLOAT_EQ(reported->value, value);
        value += 0.1f;
    }
}
} // namespace
