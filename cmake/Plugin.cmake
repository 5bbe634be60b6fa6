# The plug-in and its shared code. The shared-code target (Vornalt2) compiles the
# JUCE modules once together with all of our sources; the VST3, LV2 and Standalone
# wrappers, the tests and the benchmarks all link it.

set(VORNALT_FORMATS VST3 LV2 Standalone)
set(VORNALT_LV2_URI "https://quorin-audio.example/plugins/vornalt2")

juce_add_plugin(Vornalt2
    PRODUCT_NAME "Vornalt 2"
    COMPANY_NAME "Quorin Audio"
    COMPANY_WEBSITE "https://quorin-audio.example"
    BUNDLE_ID "com.quorinaudio.vornalt2"
    PLUGIN_MANUFACTURER_CODE Qr9n
    PLUGIN_CODE Vt4k
    VERSION 1.0.0
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    LV2URI "${VORNALT_LV2_URI}"
    FORMATS ${VORNALT_FORMATS})

# The VST3 and LV2 wrappers are built from mended copies of JUCE's.
include(${CMAKE_CURRENT_LIST_DIR}/JuceWrapperMends.cmake)
vornalt_mend_juce_wrapper(VST3 VST3/juce_VST3_Wrapper.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wrapper-mends/juce_VST3_Wrapper.patch
    juce_audio_processors/format_types/juce_VST3Common.h
    ${CMAKE_CURRENT_LIST_DIR}/wrapper-mends/juce_VST3Common.patch)
vornalt_mend_juce_wrapper(LV2 LV2/juce_LV2_Client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/wrapper-mends/juce_LV2_Client.patch)

# So are the window peers of JUCE's gui module, in every target that compiles it.
include(${CMAKE_CURRENT_LIST_DIR}/JuceModuleMends.cmake)
vornalt_mend_juce_module(juce_gui_basics
    windows/juce_ComponentPeer.cpp ${CMAKE_CURRENT_LIST_DIR}/module-mends/juce_ComponentPeer.patch
    native/juce_linux_Windowing.cpp ${CMAKE_CURRENT_LIST_DIR}/module-mends/juce_linux_Windowing.patch)

file(GLOB_RECURSE VORNALT_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/src/*.cpp
    ${CMAKE_SOURCE_DIR}/src/*.h)

target_sources(Vornalt2 PRIVATE ${VORNALT_SOURCES})

# Fonts, icons and images compiled into the plug-in (BinaryData.h, namespace BinaryData; a file
# "name.ext" becomes BinaryData::name_ext).
file(GLOB VORNALT_RESOURCE_FILES CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/resources/fonts/*.ttf
    ${CMAKE_SOURCE_DIR}/resources/icons/*.svg
    ${CMAKE_SOURCE_DIR}/resources/images/*.png)
juce_add_binary_data(VornaltBinaryData SOURCES ${VORNALT_RESOURCE_FILES})
# JUCE regenerates the data only when the list of files changes; an edit of a file must count too.
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/juce_binarydata_VornaltBinaryData/JuceLibraryCode/BinaryData1.cpp
    APPEND DEPENDS ${VORNALT_RESOURCE_FILES})

target_include_directories(Vornalt2 PUBLIC ${CMAKE_SOURCE_DIR}/src)
# Our code in the mended wrappers (src/plugin/wrapper/) uses the VST 3 and LV2 interfaces that JUCE
# ships; they are third-party headers, read without our warnings.
get_target_property(_juce_modules juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
target_include_directories(Vornalt2 SYSTEM PRIVATE
    ${_juce_modules}/juce_audio_processors/format_types/VST3_SDK
    ${_juce_modules}/juce_audio_processors/format_types/LV2_SDK/lv2)

target_compile_definitions(Vornalt2
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        # The Standalone offers JACK beside ALSA. JUCE opens libjack with dlopen when it looks for
        # devices, so nothing links it: without JACK installed the type simply lists no device.
        # Building needs the JACK headers (scripts/setup.sh).
        JUCE_JACK=1
        # Debian's JUCE drops the LV2URI argument; the wrapper needs the define.
        JucePlugin_LV2URI="${VORNALT_LV2_URI}")

# Modules are linked privately so their sources compile in this target only.
target_link_libraries(Vornalt2
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_dsp
        juce::juce_gui_basics
    PUBLIC
        VornaltBinaryData
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# The editor's art is decoded with the system's libpng (which the font library needs anyway), row by
# row, so that the decoding can stop part-way when the plug-in is unloaded.
find_package(PNG REQUIRED)
target_link_libraries(Vornalt2 PRIVATE PNG::PNG)

# Session text from a host is read with expat (Debian's libexpat1-dev). It is linked statically
# where the static library is there, and its symbols are kept inside our binaries: a host needs no
# expat of its own, and the host's expat (a font library often brings one) cannot stand in for ours.
find_library(VORNALT_EXPAT_STATIC NAMES libexpat.a)
if(VORNALT_EXPAT_STATIC)
    target_link_libraries(Vornalt2 PUBLIC ${VORNALT_EXPAT_STATIC})
    target_link_options(Vornalt2 INTERFACE "LINKER:--exclude-libs,libexpat.a")
else()
    find_package(EXPAT REQUIRED)
    target_link_libraries(Vornalt2 PUBLIC EXPAT::EXPAT)
endif()

# Links an executable (test, benchmark) against the shared code without compiling
# the JUCE modules a second time: it sees the same headers and the same defines.
function(vornalt_link_shared_code target)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Vornalt2,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Vornalt2,COMPILE_DEFINITIONS>)
    target_link_libraries(${target} PRIVATE Vornalt2)
endfunction()
