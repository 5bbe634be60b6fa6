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
# The copy is refreshed whenever any file of JUCE's module, a mended file or its patch changes, or
# a file is added to the module or taken from it; a patch that does not apply exactly stops the
# configuration: review it against the new JUCE. Paths are compared as text, never as patterns, so
# that a folder whose name holds '+' or '(' is no different from any other; and a copy whose mended
# file is not the patched one stops the configuration too.

include(${CMAKE_CURRENT_LIST_DIR}/JucePatchedCopy.cmake)

# vornalt_mend_juce_module(<module> <file> <patch> [<file> <patch>]...)
# Compiles JUCE's `module` (e.g. juce_gui_basics) from a copy in which each `file` (a path inside
# the module's folder) has its `patch` applied.
function(vornalt_mend_juce_module module)
    get_target_property(_modules ${module} INTERFACE_JUCE_MODULE_PATH)
    set(_original "${_modules}/${module}")
    set(_copy "${CMAKE_BINARY_DIR}/juce_modules/${module}")

    # Every file of the module: a change to any of them, and a file added or taken away, configures
    # again.
    file(GLOB_RECURSE _files LIST_DIRECTORIES false RELATIVE "${_original}" CONFIGURE_DEPENDS "${_original}/*")
    list(TRANSFORM _files PREPEND "${_original}/" OUTPUT_VARIABLE _originals)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_originals})

    set(_mends ${ARGN})
    set(_mended)
    while(_mends)
        list(POP_FRONT _mends _file _patch)
        list(APPEND _mended "${_file}")
        _vornalt_patched_copy("${_original}/${_file}" "${_patch}" "${_copy}/${_file}")
    endwhile()

    # The mended files are left out, so that a plain copy never overwrites them.
    list(REMOVE_ITEM _files ${_mended})
    foreach(_file IN LISTS _files)
        get_filename_component(_folder "${_copy}/${_file}" DIRECTORY)
        file(MAKE_DIRECTORY "${_folder}")
        file(COPY_FILE "${_original}/${_file}" "${_copy}/${_file}" ONLY_IF_DIFFERENT)
    endforeach()
    foreach(_file IN LISTS _mended)
        _vornalt_check_patched_copy("${_copy}/${_file}")
    endforeach()

    get_target_property(_sources ${module} INTERFACE_SOURCES)
    list(FIND _sources "${_original}/${module}.cpp" _index)
    if(_index EQUAL -1)
        message(FATAL_ERROR "${module}'s target does not list ${_original}/${module}.cpp")
    endif()
    list(REMOVE_AT _sources ${_index})
    list(INSERT _sources ${_index} "${_copy}/${module}.cpp")
    set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES "${_sources}")
endfunction()
