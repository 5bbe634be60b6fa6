# cmake -DSOURCE_DIR=<checkout> -DWORK=<scratch folder> -P ModuleMendsTest.cmake
# A mended module configured from a checkout in a folder whose name holds '+', '(' and ')': the
# mended file is the patched one and every other file a copy of the module's; a file of the module
# changed or added afterwards reaches the copy at the next build.

set(root "${WORK}/checkout+copy (2)")
set(module "${root}/modules/juce_fake")
set(project "${root}/project")
set(build "${root}/build")
set(copy "${build}/juce_modules/juce_fake")

function(expect_file path text)
    if(NOT EXISTS "${path}")
        message(FATAL_ERROR "${path} is missing")
    endif()
    file(READ "${path}" _found)
    if(NOT _found STREQUAL text)
        message(FATAL_ERROR "${path} holds \"${_found}\", not \"${text}\"")
    endif()
endfunction()

function(run)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE _result OUTPUT_VARIABLE _output ERROR_VARIABLE _output)
    if(NOT _result EQUAL 0)
        message(FATAL_ERROR "${ARGN} failed:\n${_output}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(WRITE "${module}/juce_fake.h" "// the module's header\n")
file(WRITE "${module}/juce_fake.cpp" "#include \"sub/mended.cpp\"\n")
file(WRITE "${module}/sub/mended.cpp" "int mended = 0;\n")
file(WRITE "${module}/sub/plain.h" "int plain = 1;\n")
file(WRITE "${root}/mend.patch" "--- a/sub/mended.cpp\n+++ b/sub/mended.cpp\n@@ -1 +1 @@\n-int mended = 0;\n+int mended = 1;\n")
file(COPY "${SOURCE_DIR}/cmake/JuceModuleMends.cmake" "${SOURCE_DIR}/cmake/JucePatchedCopy.cmake"
     DESTINATION "${project}/cmake")
file(COPY "${CMAKE_CURRENT_LIST_DIR}/module-mends-project/CMakeLists.txt" DESTINATION "${project}")

run("${CMAKE_COMMAND}" -G Ninja -S "${project}" -B "${build}" "-DMODULES=${root}/modules"
    "-DPATCH=${root}/mend.patch")
expect_file("${copy}/sub/mended.cpp" "int mended = 1;\n")
expect_file("${copy}/sub/plain.h" "int plain = 1;\n")
expect_file("${copy}/juce_fake.h" "// the module's header\n")
expect_file("${build}/sources.txt" "${copy}/juce_fake.cpp")

# JUCE updated: a file that is neither the module's header nor its source changes, one is added.
file(WRITE "${module}/sub/plain.h" "int plain = 2;\n")
file(WRITE "${module}/sub/added.h" "int added = 3;\n")
run("${CMAKE_COMMAND}" --build "${build}")
expect_file("${copy}/sub/plain.h" "int plain = 2;\n")
expect_file("${copy}/sub/added.h" "int added = 3;\n")
expect_file("${copy}/sub/mended.cpp" "int mended = 1;\n")

file(REMOVE_RECURSE "${WORK}")
