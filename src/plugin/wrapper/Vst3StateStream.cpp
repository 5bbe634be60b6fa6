#include "plugin/wrapper/Vst3StateStream.h"

#include "plugin/wrapper/StateBlockLimit.h"

#include <algorithm>
#include <limits>

namespace quorin::wrapper
{
namespace
{
// Room for a stream of unknown size, and for each time it runs out.
constexpr std::size_t firstRoom = 4096;

std::size_t guessedSizeOf(Steinberg::IBStream& stream)
{
    void* object = nullptr;
    if (stream.queryInterface(Steinberg::ISizeableStream_iid, &object) != Steinberg::kResultOk || object == nullptr)
        return firstRoom;
    auto* sizeable = static_cast<Steinberg::ISizeableStream*>(object);
    Steinberg::int64 size = 0;
    const auto told = sizeable->getStreamSize(size) == Steinberg::kResultOk;
    sizeable->release();
    if (!told || size <= 0 || size > static_cast<Steinberg::int64>(largestStateBlock))
        return firstRoom;
    // One byte more, so that a stream that holds just what it reports ends in the room made for it.
    return static_cast<std::size_t>(size) + 1;
}
} // namespace

bool readStateStream(Steinberg::IBStream& stream, juce::MemoryBlock& block, bool readsMayFail)
{
    // One byte past the largest block tells a stream that is too long.
    constexpr auto mostRead = largestStateBlock + 1;
    block.setSize(std::min(guessedSizeOf(stream), mostRead));
    std::size_t length = 0;
    for (;;)
    {
        if (length == block.getSize())
        {
            if (length == mostRead)
                return false;
            block.setSize(std::min(2 * length, mostRead));
        }

        const auto asked = static_cast<Steinberg::int32>(block.getSize() - length);
        Steinberg::int32 given = 0;
        const auto status = stream.read(juce::addBytesToPointer(block.getData(), length), asked, &given);
        if (given < 0 || given > asked)
            return false;
        if (given == 0 || (status != Steinberg::kResultOk && !readsMayFail))
            break;
        length += static_cast<std::size_t>(given);
    }

    block.setSize(length);
    return length > 0;
}

bool writeStateStream(Steinberg::IBStream& stream, const void* data, std::size_t size)
{
    constexpr auto mostPerWrite = static_cast<std::size_t>(std::numeric_limits<Steinberg::int32>::max());
    for (std::size_t written = 0; written < size;)
    {
        const auto handed = static_cast<Steinberg::int32>(std::min(size - written, mostPerWrite));
        Steinberg::int32 taken = 0;
        const auto status = stream.write(const_cast<char*>(static_cast<const char*>(data) + written), handed, &taken);
        if (status != Steinberg::kResultOk || taken <= 0 || taken > handed)
            return false;
        written += static_cast<std::size_t>(taken);
    }
    return true;
}
} // namespace quorin::wrapper
