#pragma once

#include "Vst3RawHost.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <optional>
#include <string>
#include <vector>

namespace host
{
// The edit controller of a Vst3RawHost's instance, made by the plug-in's factory and connected to
// the instance's component as a host connects them: what a host asks of a plug-in's parameters
// (their list, the text of a value, the value of a typed text). Destroy it before its host.
class Vst3RawController
{
public:
    Vst3RawController(Vst3RawHost& host, const std::string& bundlePath);
    ~Vst3RawController();

    Vst3RawController(const Vst3RawController&) = delete;
    Vst3RawController& operator=(const Vst3RawController&) = delete;

    bool isLoaded() const { return controller != nullptr; }

    // Every parameter the controller lists, in its order.
    std::vector<Steinberg::Vst::ParameterInfo> parameters() const;

    // The text the plug-in shows for a normalised value (getParamStringByValue); nothing when it
    // gives none.
    std::optional<std::u16string> textOf(Steinberg::Vst::ParamID id, double normalised) const;

    // What the plug-in makes of a text typed for a parameter (getParamValueByString): its answer, and
    // the normalised value it gave, if it gave one. The text is handed over as given, whether it ends
    // or not, or missing altogether.
    struct TypedValue
    {
        Steinberg::tresult answer;
        std::optional<double> normalised;
    };
    TypedValue valueOf(Steinberg::Vst::ParamID id, const Steinberg::Vst::TChar* text) const;
    TypedValue valueOf(Steinberg::Vst::ParamID id, const std::u16string& text) const;

    // The parameter the controller flags as the host's bypass; nothing when none is.
    std::optional<Steinberg::Vst::ParamID> bypassId() const;

    // The value the controller gives the host to show (getParamNormalized), and the host's own
    // setting of it (setParamNormalized), as a host sets it beside the points it sends.
    double shownValue(Steinberg::Vst::ParamID id) const;
    void showValue(Steinberg::Vst::ParamID id, double normalised);

    // The component's state handed to the controller, as a host does once the component has
    // restored it (setComponentState). JUCE's controller answers kNotImplemented once it has taken
    // the values, so its answer tells nothing.
    void loadComponentState(const std::vector<char>& bytes);

private:
    Steinberg::Vst::IEditController* controller = nullptr;
    Steinberg::Vst::IConnectionPoint* controllerPoint = nullptr;
    Steinberg::Vst::IConnectionPoint* componentPoint = nullptr;
};
} // namespace host
