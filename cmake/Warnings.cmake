# Our own sources build with JUCE's recommended warning set (-Wall -Wextra
# -Wshadow and more, through juce::juce_recommended_warning_flags) and without
# a warning. JUCE's module sources are third-party code compiled into our
# targets; they build with warnings off, so that every warning in a build log
# is one of ours. (The mended copies of JUCE's plug-in wrappers are JUCE's code
# too; what our mends add is in src/: cmake/JuceWrapperMends.cmake; so are the mended copies of
# JUCE's modules: cmake/JuceModuleMends.cmake.)

# Turns warnings off for the JUCE module sources compiled by the targets of the
# calling directory (source file properties belong to a directory).
function(vornalt_quiet_juce_module_sources)
    get_target_property(_modules juce::juce_core INTERFACE_JUCE_MODULE_PATH)
    # With the copies of the modules we mend (cmake/JuceModuleMends.cmake).
    file(GLOB _juce_sources "${_modules}/*/*.cpp" "${_modules}/*/*.c" "${_modules}/*/*.mm"
         "${CMAKE_BINARY_DIR}/juce_modules/*/*.cpp")
    set_source_files_properties(${_juce_sources} DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
        PROPERTIES COMPILE_OPTIONS -w)
endfunction()
