/*
 * Makes the edit controller for a Vst3RawHost's component from the same factory, initializes it,
 * and joins the component's and controller's connection points both ways. Teardown undoes this in
 * reverse: disconnect, release both points, then terminate and release the controller. Every query
 * passes straight to IEditController. loadComponentState hands the bytes over through the
 * in-memory stream that readFromStream builds.
 */
#include "Vst3RawController.h"

#include <cmath>
#include <limits>

namespace host
{
using namespace Steinberg;

Vst3RawController::Vst3RawController(Vst3RawHost& host, const std::string& bundlePath)
{
    auto* factory = pluginFactoryOf(bundlePath);
    TUID controllerClass{};
    // Construction stops here, leaving isLoaded false, when the bundle gives no factory, the host
    // did not load, or the component names no controller class.
    if (factory == nullptr || !host.isLoaded() ||
        host.componentInterface().getControllerClassId(controllerClass) != kResultOk)
        return;

    void* object = nullptr;
    if (factory->createInstance(controllerClass, Vst::IEditController_iid, &object) != kResultOk)
        return;
    controller = static_cast<Vst::IEditController*>(object);
    // A controller that fails initialize is released at once and the pointer cleared, so the
    // destructor does not terminate it.
    if (controller->initialize(nullptr) != kResultOk)
    {
        controller->release();
        controller = nullptr;
        return;
    }

    // Connected both ways, as a host does it, so that each side finds the other.
    auto& component = host.componentInterface();
    // Both sides are connected only when both answer the query. A point that did answer is still
    // held, and the destructor releases it.
    if (component.queryInterface(Vst::IConnectionPoint_iid, reinterpret_cast<void**>(&componentPoint)) == kResultOk &&
        controller->queryInterface(Vst::IConnectionPoint_iid, reinterpret_cast<void**>(&controllerPoint)) == kResultOk)
    {
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
    }
}

Vst3RawController::~Vst3RawController()
{
    // Disconnects only when both points were obtained, which is when the constructor connected
    // them, and does so before the controller is terminated.
    if (componentPoint != nullptr && controllerPoint != nullptr)
    {
        controllerPoint->disconnect(componentPoint);
        componentPoint->disconnect(controllerPoint);
    }
    if (controllerPoint != nullptr)
        controllerPoint->release();
    if (componentPoint != nullptr)
        componentPoint->release();
    if (controller != nullptr)
    {
        controller->terminate();
        controller->release();
    }
}

std::vector<Vst::ParameterInfo> Vst3RawController::parameters() const
{
    std::vector<Vst::ParameterInfo> infos;
    // The count is asked again on each pass. An index whose info query fails is skipped, so the
    // list can be shorter than the count.
    for (int32 index = 0; index < controller->getParameterCount(); ++index)
    {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo(index, info) == kResultOk)
            infos.push_back(info);
    }
    return infos;
}

std::optional<std::u16string> Vst3RawController::textOf(Vst::ParamID id, double normalised) const
{
    Vst::String128 text{};
    if (controller->getParamStringByValue(id, normalised, text) != kResultOk)
        return std::nullopt;
    return std::u16string(text);
}

Vst3RawController::TypedValue Vst3RawController::valueOf(Vst::ParamID id, const Vst::TChar* text) const
{
    // A value the plug-in does not write stays a NaN, which no answer can be.
    auto normalised = std::numeric_limits<double>::quiet_NaN();
    const auto answer = controller->getParamValueByString(id, const_cast<Vst::TChar*>(text), normalised);
    // The plug-in's answer is passed on even when no value was written, so a caller can tell a
    // refusal from an accepted text that gave no value.
    return {answer, std::isnan(normalised) ? std::nullopt : std::optional<double>(normalised)};
}

Vst3RawController::TypedValue Vst3RawController::valueOf(Vst::ParamID id, const std::u16string& text) const
{
    return valueOf(id, text.c_str());
}

std::optional<Vst::ParamID> Vst3RawController::bypassId() const
{
    // The first flagged parameter, in the controller's order, is the one returned.
    for (const auto& parameter : parameters())
        if ((parameter.flags & Vst::ParameterInfo::kIsBypass) != 0)
            return parameter.id;
    return std::nullopt;
}

double Vst3RawController::shownValue(Vst::ParamID id) const
{
    return controller->getParamNormalized(id);
}

void Vst3RawController::showValue(Vst::ParamID id, double normalised)
{
    controller->setParamNormalized(id, normalised);
}

void Vst3RawController::loadComponentState(const std::vector<char>& bytes)
{
    // The stream reads the bytes in place with the default manner, so `bytes` must live through
    // the call.
    readFromStream(bytes, [this](IBStream& stream) { return controller->setComponentState(&stream); });
}
} // namespace host
