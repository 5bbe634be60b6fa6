# We compile JUCE 7.0.5's LV2 wrapper from a copy with these mends:
#
# - Inputs: the wrapper copies every audio input port into its buffer without
#   checking that the host connected it. Hosts may leave the side-chain ports
#   unconnected, which would read through a null pointer; in the copy an
#   unconnected input reads as silence.
# - Teardown: the wrapper destroys the processor while the plug-in's own
#   message thread keeps running, so the parameter state's timer can fire into
#   a processor that is half destroyed (an abort or a segfault when a host
#   removes an instance). In the copy the instance takes the message manager's
#   lock before its members go and holds it until the processor is gone: the
#   message thread waits, no callback runs meanwhile, and the timers are
#   stopped under the lock as JUCE requires of other threads.
# - Presets: the wrapper lists every program as an LV2 preset, named by the
#   program's name. Our single program has no name and no content, so hosts
#   showed an empty entry that did nothing. The copy lists named programs only.
# - Metadata: the plug-in is described as a modulation effect (its wow, shake,
#   vibrato, phaser, doubler and side-chain modulation), so hosts that sort by
#   class list it with the effects rather than nowhere; it is also a
#   doap:Project, the class that its maintainer and release belong to. An
#   empty author address is left out instead of written as `foaf:mbox <>`,
#   which resolves to the description file itself. The UI description lists
#   ui:noUserResize as a feature only (never as extension data) and the options
#   interface as extension data only (never as a feature), as the LV2 schemas
#   define them.
# - patch:Get: the wrapper ignored a host's request for parameter values. In
#   the copy a patch:Get for the plug-in (for one parameter with
#   patch:property, for all without) marks those parameters as changed, so the
#   run that receives it reports their current values with patch:Set, as it
#   reports any change. A host that shows the values reported (or asks after
#   restoring a session) is back in step with the plug-in.

get_target_property(_plugin_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_lv2_client "${_plugin_client_path}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")

file(READ "${_lv2_client}" _lv2_text)

# Replaces `original` (which must occur exactly once) by `replacement` in _lv2_text.
function(_vornalt_mend_lv2_wrapper what original replacement)
    string(FIND "${_lv2_text}" "${original}" _first)
    string(FIND "${_lv2_text}" "${original}" _last REVERSE)
    if(_first EQUAL -1 OR NOT _first EQUAL _last)
        message(FATAL_ERROR "The LV2 wrapper's ${what} was not found once in ${_lv2_client}; review the mend.")
    endif()
    string(REPLACE "${original}" "${replacement}" _mended "${_lv2_text}")
    set(_lv2_text "${_mended}" PARENT_SCOPE)
endfunction()

_vornalt_mend_lv2_wrapper("input copy"
    "audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());"
    "if (const auto* input = ports.getBufferForAudioInput (i)) audio.copyFrom (i, 0, input, audio.getNumSamples()); else audio.clear (i, 0, audio.getNumSamples());")

# The lock is declared before the processor, so it is released only after the
# processor (and everything declared after it) has been destroyed.
_vornalt_mend_lv2_wrapper("processor member"
    "    std::unique_ptr<AudioProcessor> processor = createProcessorInstance();"
    "    std::unique_ptr<MessageManagerLock> teardownLock; std::unique_ptr<AudioProcessor> processor = createProcessorInstance();")

_vornalt_mend_lv2_wrapper("instance's first member function"
    "    void connect (uint32_t port, void* data)"
    "    ~LV2PluginInstance() override { teardownLock = std::make_unique<MessageManagerLock>(); } void connect (uint32_t port, void* data)")

# Programs with a name only; an unnamed one is no preset a user could choose.
_vornalt_mend_lv2_wrapper("preset list"
    [[for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i)]]
    [[for (auto i = 0, end = proc.getNumPrograms(); i < end; ++i) if (proc.getProgramName (i).isNotEmpty())]])

_vornalt_mend_lv2_wrapper("plug-in class"
    [["lv2:Plugin"]]
    [["lv2:ModulatorPlugin , doap:Project"]])

_vornalt_mend_lv2_wrapper("author address"
    [["\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n"]]
    [[<< (sizeof (JucePlugin_ManufacturerEmail) > 1 ? "\t\tfoaf:mbox <" JucePlugin_ManufacturerEmail "> ;\n" : "") <<]])

_vornalt_mend_lv2_wrapper("UI extension data"
    [["\t\tui:noUserResize ,\n" // resize and noUserResize are always present in the extension data array]]
    "")

_vornalt_mend_lv2_wrapper("UI optional features"
    [["\t\topts:interface ,\n"
              "\t\topts:options ;]]
    [["\t\topts:options ;]])

_vornalt_mend_lv2_wrapper("parameter storage's options"
    "    struct Options"
    [[    // Reports the current value of a parameter (of every parameter) with the next changes, as a
    // change of its value is reported. Called on the audio thread: a flag, no allocation.
    void requestValueForHost (LV2_URID urid) noexcept
    {
        const auto it = uridToIndexMap.find (urid);

        if (it != uridToIndexMap.end())
            stateCache.setBits (it->second, newClientValue);
    }

    void requestAllValuesForHost() noexcept
    {
        for (size_t index = 0; index < stateCache.size(); ++index)
            stateCache.setBits (index, newClientValue);
    }

    struct Options]])

_vornalt_mend_lv2_wrapper("instance's URIDs"
    "X (LV2_STATE__StateChanged)"
    "X (LV2_STATE__StateChanged) X (LV2_PATCH__Get)")

_vornalt_mend_lv2_wrapper("input events"
    "patchSetHelper.processPatchSet (event, Callback { *this });"
    "patchSetHelper.processPatchSet (event, Callback { *this }); answerPatchGet (event);")

_vornalt_mend_lv2_wrapper("instance's activation"
    "    void activate() {}"
    [[    // A patch:Get for the plug-in: without patch:property it asks for every parameter. The answer
    // goes out in this run's patch:Set messages.
    void answerPatchGet (const LV2_Atom_Event* event) noexcept
    {
        if (event->body.type != patchSetHelper.mLV2_ATOM__Object)
            return;

        const auto* object = reinterpret_cast<const LV2_Atom_Object*> (&event->body);

        if (object->body.otype != mLV2_PATCH__Get)
            return;

        const LV2_Atom* subject = nullptr;
        const LV2_Atom* property = nullptr;
        LV2_Atom_Object_Query query[] { { patchSetHelper.mLV2_PATCH__subject, &subject },
                                        { patchSetHelper.mLV2_PATCH__property, &property },
                                        LV2_ATOM_OBJECT_QUERY_END };
        lv2_atom_object_query (object, query);

        if (! patchSetHelper.isPlugin (subject))
            return;

        if (property == nullptr)
            parameters.requestAllValuesForHost();
        else if (property->type == patchSetHelper.mLV2_ATOM__URID)
            parameters.requestValueForHost (reinterpret_cast<const LV2_Atom_URID*> (property)->body);
    }

    void activate() {}]])

set(_guarded_client "${CMAKE_BINARY_DIR}/lv2_wrapper/juce_LV2_Client_guarded.cpp")
file(CONFIGURE OUTPUT "${_guarded_client}" CONTENT "${_lv2_text}" @ONLY)

set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${_guarded_client}")
target_include_directories(Vornalt2_LV2 PRIVATE "${_plugin_client_path}/juce_audio_plugin_client/LV2")
