# A mended copy of one of JUCE's files: JUCE's file with one of our patches applied
# (cmake/JuceWrapperMends.cmake, cmake/JuceModuleMends.cmake).

include_guard(GLOBAL)

find_program(VORNALT_PATCH_PROGRAM patch REQUIRED)

# Writes JUCE's `original` with `patch_file` applied to `copy`; the file is replaced only when it
# changes, so that configuring again rebuilds nothing.
function(_vornalt_patched_copy original patch_file copy)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}" "${patch_file}")

    get_filename_component(_name "${copy}" NAME)
    set(_work "${CMAKE_BINARY_DIR}/juce_patching")
    # JUCE's sources have Windows line ends, our patches Unix ones.
    file(READ "${original}" _text)
    string(REPLACE "\r\n" "\n" _text "${_text}")
    file(WRITE "${_work}/${_name}.orig" "${_text}")
    execute_process(
        COMMAND "${VORNALT_PATCH_PROGRAM}" --batch --fuzz=0 --quiet --no-backup-if-mismatch --reject-file=-
                "--output=${_work}/${_name}" "${_work}/${_name}.orig" "${patch_file}"
        RESULT_VARIABLE _result
        OUTPUT_VARIABLE _output
        ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${patch_file} does not apply to ${original}; review its mends against "
                            "this JUCE.\n${_output}")
    endif()
    get_filename_component(_folder "${copy}" DIRECTORY)
    file(MAKE_DIRECTORY "${_folder}")
    file(COPY_FILE "${_work}/${_name}" "${copy}" ONLY_IF_DIFFERENT)
endfunction()

# Stops the configuration unless `copy`, written by _vornalt_patched_copy, still holds the patched
# text: nothing written to the copy's folder afterwards may have replaced it with JUCE's own.
function(_vornalt_check_patched_copy copy)
    get_filename_component(_name "${copy}" NAME)
    file(SHA256 "${CMAKE_BINARY_DIR}/juce_patching/${_name}" _patched)
    file(SHA256 "${copy}" _copied)
    if(NOT _patched STREQUAL _copied)
        message(FATAL_ERROR "${copy} is not the mended file: something replaced it after it was patched")
    endif()
endfunction()
