# JUCE 7.0.5's plug-in wrappers have faults that our plug-in meets (each patch in
# cmake/wrapper-mends/ begins with the list of its mends and why). For such a wrapper we compile a
# mended copy instead of JUCE's file: JUCE's file with our patch applied. The patch adds little more
# than calls into our own code, which lives in src/plugin/wrapper/ and is compiled with the rest of
# our sources, with our warning set; the copy is JUCE's code and builds with warnings off, as JUCE's
# other module sources do. A header of JUCE's that the wrapper includes can be mended the same way.
#
# A copy is a plain copy (with Unix line ends) of JUCE's file with the patch applied: nothing in
# JUCE's text is substituted. It is made again whenever JUCE's file or the patch changes, and a patch
# that does not apply exactly stops the configuration: review it against the new JUCE.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedCopy.cmake)

# vornalt_mend_juce_wrapper(<format> <wrapper> <patch> [<header> <header patch>]...)
# Builds the plug-in's `format` wrapper (VST3, LV2) from JUCE's `wrapper` (a path under
# juce_audio_plugin_client) with `patch` applied. Each `header` (a path under JUCE's modules folder,
# as the wrapper includes it) is compiled into the wrapper from a copy with its own patch applied.
function(vornalt_mend_juce_wrapper format wrapper patch_file)
    get_target_property(_modules juce::juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
    set(_original "${_modules}/juce_audio_plugin_client/${wrapper}")
    get_filename_component(_name "${wrapper}" NAME)
    set(_folder "${CMAKE_BINARY_DIR}/juce_wrappers/${format}")
    _vornalt_patched_copy("${_original}" "${patch_file}" "${_folder}/${_name}")

    set_property(TARGET juce_audio_plugin_client_${format} PROPERTY INTERFACE_SOURCES "${_folder}/${_name}")
    set_source_files_properties("${_folder}/${_name}" PROPERTIES COMPILE_OPTIONS -w)
    # The copy's relative includes ("../utility/...") resolve from the folder of JUCE's file.
    get_filename_component(_wrapper_folder "${_original}" DIRECTORY)
    target_include_directories(Vornalt2_${format} PRIVATE "${_wrapper_folder}")

    set(_headers ${ARGN})
    while(_headers)
        list(POP_FRONT _headers _header _header_patch)
        _vornalt_patched_copy("${_modules}/${_header}" "${_header_patch}" "${_folder}/include/${_header}")
    endwhile()
    if(ARGN)
        # Found before JUCE's own; only the wrapper includes them (a header a JUCE module source of
        # the shared code also included would have to be mended there too).
        target_include_directories(Vornalt2_${format} BEFORE PRIVATE "${_folder}/include")
    endif()
endfunction()
