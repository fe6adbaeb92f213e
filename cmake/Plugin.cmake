# The plug-in. juce_add_plugin makes `Lunavere`, a static library with our code and the JUCE
# modules, and one small target per format that links it. The tools and the tests link the same
# library through lunavere_link_core, so JUCE is compiled once.
if(APPLE)
    set(LUNAVERE_FORMATS AU VST3 Standalone)
else()
    set(LUNAVERE_FORMATS VST3 LV2 Standalone)
endif()

set(LUNAVERE_LV2_URI "urn:lunavere:lunavere")

juce_add_plugin(Lunavere
    PRODUCT_NAME "Lunavere"
    VERSION ${LUNAVERE_VERSION}
    COMPANY_NAME "Lunavere"
    BUNDLE_ID "audio.lunavere.lunavere"
    PLUGIN_MANUFACTURER_CODE Lnva
    PLUGIN_CODE Lnv1
    FORMATS ${LUNAVERE_FORMATS}
    IS_SYNTH FALSE
    NEEDS_MIDI_INPUT FALSE
    NEEDS_MIDI_OUTPUT FALSE
    IS_MIDI_EFFECT FALSE
    EDITOR_WANTS_KEYBOARD_FOCUS FALSE
    COPY_PLUGIN_AFTER_BUILD FALSE
    VST3_CATEGORIES Fx Delay Reverb
    AU_MAIN_TYPE kAudioUnitType_Effect
    LV2URI "${LUNAVERE_LV2_URI}")

file(GLOB_RECURSE LUNAVERE_SOURCES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/client/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/client/*.h)
target_sources(Lunavere PRIVATE ${LUNAVERE_SOURCES})
target_include_directories(Lunavere PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/client)

target_compile_definitions(Lunavere
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        # Debian's JUCE falls back to the product name as LV2 URI unless it is defined here too.
        JucePlugin_LV2URI="${LUNAVERE_LV2_URI}")

target_link_libraries(Lunavere
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_formats
        juce::juce_dsp
        juce::juce_opengl
    PUBLIC
        hwy::hwy
        lunavere_immer
        juce::juce_recommended_config_flags
        juce::juce_recommended_warning_flags)

# Links a console program or test against the plug-in library, with the include paths and
# definitions the library was compiled with.
function(lunavere_link_core target)
    target_link_libraries(${target} PRIVATE Lunavere)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:Lunavere,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:Lunavere,COMPILE_DEFINITIONS>)
endfunction()

# The built bundle of a format (VST3 or LV2), as a generator expression for tests that load it:
# the VST3 library sits in Lunavere.vst3/Contents/<arch>-linux, the LV2 one in Lunavere.lv2.
function(lunavere_bundle_path format out_var)
    if(format STREQUAL "VST3")
        set(${out_var} "$<TARGET_FILE_DIR:Lunavere_VST3>/../.." PARENT_SCOPE)
    else()
        set(${out_var} "$<TARGET_FILE_DIR:Lunavere_LV2>" PARENT_SCOPE)
    endif()
endfunction()

# The audio code clears small arrays on the stack in every block (std::array<...> x {}). GCC
# clears those with `rep stos`, whose start-up takes dozens of cycles on current x86 processors,
# where a plain vector loop takes a few: 1.5 to 2 % of a 32-sample block. Clears only; the same
# for copies measured no better.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64")
    file(GLOB LUNAVERE_DSP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/client/dsp/*.cpp)
    set_source_files_properties(${LUNAVERE_DSP_SOURCES} PROPERTIES
        COMPILE_OPTIONS "-mmemset-strategy=vector_loop:4096:noalign,libcall:-1:noalign")
endif()
