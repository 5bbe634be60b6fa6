# JUCE 7.0.5's LV2 wrapper copies every audio input port into its buffer without
# checking that the host connected it. Hosts may leave the side-chain ports
# unconnected, which would read through a null pointer. We compile the wrapper
# from a copy in which an unconnected input reads as silence.

get_target_property(_plugin_client_path juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(_lv2_client "${_plugin_client_path}/juce_audio_plugin_client/LV2/juce_LV2_Client.cpp")

file(READ "${_lv2_client}" _lv2_text)
set(_unguarded_copy "audio.copyFrom (i, 0, ports.getBufferForAudioInput (i), audio.getNumSamples());")
set(_guarded_copy
    "if (const auto* input = ports.getBufferForAudioInput (i)) audio.copyFrom (i, 0, input, audio.getNumSamples()); else audio.clear (i, 0, audio.getNumSamples());")

string(FIND "${_lv2_text}" "${_unguarded_copy}" _found)
if(_found EQUAL -1)
    message(FATAL_ERROR "The LV2 wrapper's input copy was not found in ${_lv2_client}; review the input guard.")
endif()

string(REPLACE "${_unguarded_copy}" "${_guarded_copy}" _lv2_text "${_lv2_text}")
set(_guarded_client "${CMAKE_BINARY_DIR}/lv2_wrapper/juce_LV2_Client_guarded.cpp")
file(CONFIGURE OUTPUT "${_guarded_client}" CONTENT "${_lv2_text}" @ONLY)

set_property(TARGET juce_audio_plugin_client_LV2 PROPERTY INTERFACE_SOURCES "${_guarded_client}")
target_include_directories(Vornalt2_LV2 PRIVATE "${_plugin_client_path}/juce_audio_plugin_client/LV2")
