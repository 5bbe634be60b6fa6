#include "plugin/wrapper/Vst3PieceParameterChanges.h"

#include <limits>

namespace quorin::wrapper
{
namespace
{
Steinberg::tresult answerQuery(Steinberg::FUnknown* self, const Steinberg::TUID ownIid,
                               const Steinberg::TUID queriedIid, void** object)
{
    using Steinberg::FUnknownPrivate::iidEqual;
    *object = iidEqual(queriedIid, ownIid) || iidEqual(queriedIid, Steinberg::FUnknown_iid) ? self : nullptr;
    return *object != nullptr ? Steinberg::kResultOk : Steinberg::kNoInterface;
}
} // namespace

void Vst3PieceParameterChanges::select(Steinberg::Vst::IParameterChanges& hostChanges, Steinberg::int32 start,
                                       Steinberg::int32 length, bool firstPiece, bool lastPiece) noexcept
{
    using Limits = std::numeric_limits<Steinberg::int32>;
    host = &hostChanges;
    queue.setWindow(firstPiece ? Limits::min() : start, lastPiece ? Limits::max() : start + length - 1, start);
}

Steinberg::int32 PLUGIN_API Vst3PieceParameterChanges::getParameterCount()
{
    return host->getParameterCount();
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API Vst3PieceParameterChanges::getParameterData(Steinberg::int32 index)
{
    auto* hostQueue = host->getParameterData(index);
    if (hostQueue == nullptr)
        return nullptr;
    queue.show(*hostQueue);
    return &queue;
}

Steinberg::Vst::IParamValueQueue* PLUGIN_API Vst3PieceParameterChanges::addParameterData(const Steinberg::Vst::ParamID&,
                                                                                         Steinberg::int32&)
{
    return nullptr;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::queryInterface(const Steinberg::TUID queriedIid, void** object)
{
    return answerQuery(this, Steinberg::Vst::IParameterChanges_iid, queriedIid, object);
}

void Vst3PieceParameterChanges::PieceQueue::setWindow(Steinberg::int32 firstOffset, Steinberg::int32 lastOffset,
                                                      Steinberg::int32 pieceStart) noexcept
{
    first = firstOffset;
    last = lastOffset;
    start = pieceStart;
}

Steinberg::Vst::ParamID PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getParameterId()
{
    return host->getParameterId();
}

Steinberg::int32 PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getPointCount()
{
    Steinberg::int32 count = 0;
    for (Steinberg::int32 i = 0, end = host->getPointCount(); i < end; ++i)
    {
        Steinberg::int32 offset = 0;
        Steinberg::Vst::ParamValue value = 0.0;
        if (hostPointInPiece(i, offset, value))
            ++count;
    }
    return count;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::getPoint(Steinberg::int32 index,
                                                                              Steinberg::int32& sampleOffset,
                                                                              Steinberg::Vst::ParamValue& value)
{
    for (Steinberg::int32 i = 0, end = host->getPointCount(); i < end && index >= 0; ++i)
    {
        Steinberg::int32 offset = 0;
        if (hostPointInPiece(i, offset, value) && index-- == 0)
        {
            sampleOffset = offset - start;
            return Steinberg::kResultTrue;
        }
    }
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::addPoint(Steinberg::int32,
                                                                              Steinberg::Vst::ParamValue,
                                                                              Steinberg::int32&)
{
    return Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API Vst3PieceParameterChanges::PieceQueue::queryInterface(const Steinberg::TUID queriedIid,
                                                                                    void** object)
{
    return answerQuery(this, Steinberg::Vst::IParamValueQueue_iid, queriedIid, object);
}

bool Vst3PieceParameterChanges::PieceQueue::hostPointInPiece(Steinberg::int32 hostIndex, Steinberg::int32& offset,
                                                             Steinberg::Vst::ParamValue& value)
{
    return host->getPoint(hostIndex, offset, value) == Steinberg::kResultTrue && first <= offset && offset <= last;
}
} // namespace quorin::wrapper
