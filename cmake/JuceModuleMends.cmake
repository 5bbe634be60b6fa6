# JUCE 7.0.5's modules have faults that our editor meets in every host (each patch in
# cmake/module-mends/ begins with the list of its mends and why). A module is compiled from one
# source file that includes the module's other files by their paths relative to it, so a mended
# module is compiled from a copy of JUCE's module folder in the build folder: the mended files are
# JUCE's with our patch applied (cmake/JucePatchedCopy.cmake), every other file a plain copy. The
# module's target then lists the copy's source instead of JUCE's, so every target that compiles the
# module gets the same mended JUCE: the plug-in's shared code (and with it the VST3, LV2 and
# Standalone, the unit tests and the benchmarks) and the host tests' own build of the modules. Our
# own code keeps including JUCE's headers; a mend therefore never changes a header that other code
# includes.
#
# The copy is refreshed whenever JUCE's module header or source, or a mended file or its patch,
# changes; a patch that does not apply exactly stops the configuration: review it against the new
# JUCE.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedCopy.cmake)

# vornalt_mend_juce_module(<module> <file> <patch> [<file> <patch>]...)
# Compiles JUCE's `module` (e.g. juce_gui_basics) from a copy in which each `file` (a path inside
# the module's folder) has its `patch` applied.
function(vornalt_mend_juce_module module)
    get_target_property(_modules ${module} INTERFACE_JUCE_MODULE_PATH)
    set(_original "${_modules}/${module}")
    set(_copy "${CMAKE_BINARY_DIR}/juce_modules/${module}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${_original}/${module}.h" "${_original}/${module}.cpp")

    set(_mends ${ARGN})
    set(_excluded)
    while(_mends)
        list(POP_FRONT _mends _file _patch)
        list(APPEND _excluded REGEX "^${_original}/${_file}$" EXCLUDE)
        _vornalt_patched_copy("${_original}/${_file}" "${_patch}" "${_copy}/${_file}")
    endwhile()
    # The mended files are left out, so that a plain copy never overwrites them.
    file(COPY "${_original}/" DESTINATION "${_copy}" ${_excluded})

    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FIND _sources "${_original}/${module}.cpp" _index)
    if(_index EQUAL -1)
        message(FATAL_ERROR "${module}'s target does not list ${_original}/${module}.cpp")
    endif()
    list(REMOVE_AT _sources ${_index})
    list(INSERT _sources ${_index} "${_copy}/${module}.cpp")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${_sources}")
endfunction()
