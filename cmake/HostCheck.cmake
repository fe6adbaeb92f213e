# lunavere-hostcheck: a small plug-in host of our own that loads the BUILT VST3 and LV2 bundles
# through JUCE's hosting, as a DAW would, and checks them (tools/hostcheck). It is a separate
# program with its own copy of the JUCE modules (compiled once, with plug-in hosting switched on),
# so it sees the plug-in exactly as an outside host does. CTest runs it once per format, under the
# X server that `make test` provides (the editor check opens windows).
#
# Not built into sanitizer builds: a sanitized plug-in cannot be loaded into an ordinary host
# (those builds get the state fuzzer, cmake/Fuzz.cmake). Not on macOS either, which builds no LV2
# bundle.
if(LUNAVERE_SANITIZER OR APPLE)
    return()
endif()

juce_add_console_app(lunavere-hostcheck PRODUCT_NAME "lunavere-hostcheck")
set(_lunavere_hostcheck_dir ${CMAKE_CURRENT_SOURCE_DIR}/tools/hostcheck)
target_sources(lunavere-hostcheck PRIVATE
    ${_lunavere_hostcheck_dir}/HostCheck.cpp
    # What the sections share: the host, the output, the parameters, the test signal, the figures.
    ${_lunavere_hostcheck_dir}/Host.cpp
    ${_lunavere_hostcheck_dir}/Report.cpp
    ${_lunavere_hostcheck_dir}/PluginParameters.cpp
    ${_lunavere_hostcheck_dir}/TestSignal.cpp
    ${_lunavere_hostcheck_dir}/OutputStats.cpp
    ${_lunavere_hostcheck_dir}/HostedProcessing.cpp
    # The sections, in the order they run.
    ${_lunavere_hostcheck_dir}/IdentityCheck.cpp
    ${_lunavere_hostcheck_dir}/RatesAndBlocksCheck.cpp
    ${_lunavere_hostcheck_dir}/ParameterFuzzCheck.cpp
    ${_lunavere_hostcheck_dir}/AudioCheck.cpp
    ${_lunavere_hostcheck_dir}/StateCheck.cpp
    ${_lunavere_hostcheck_dir}/EditorCheck.cpp
    ${_lunavere_hostcheck_dir}/InstanceChurnCheck.cpp
    ${_lunavere_hostcheck_dir}/RealtimeCheck.cpp
    ${_lunavere_hostcheck_dir}/RealtimeProbe.cpp
    # The test suite's allocation counter: its malloc family, exported below, is the probe's.
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
target_compile_definitions(lunavere-hostcheck PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0)
target_include_directories(lunavere-hostcheck PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_link_libraries(lunavere-hostcheck PRIVATE
    juce::juce_audio_formats
    juce::juce_audio_processors
    juce::juce_recommended_config_flags
    juce::juce_recommended_warning_flags
    ${CMAKE_DL_LIBS})
# The allocation counter's malloc family and the probe's pthread_mutex_lock must be visible to the
# plug-in it loads with dlopen.
target_link_options(lunavere-hostcheck PRIVATE
    "LINKER:--export-dynamic-symbol=malloc,--export-dynamic-symbol=calloc,--export-dynamic-symbol=realloc"
    "LINKER:--export-dynamic-symbol=memalign,--export-dynamic-symbol=aligned_alloc,--export-dynamic-symbol=posix_memalign"
    "LINKER:--export-dynamic-symbol=pthread_mutex_lock")
set_target_properties(lunavere-hostcheck PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# `make test` builds everything before CTest runs; the bundles must exist before the checks.
add_dependencies(lunavere-hostcheck Lunavere_VST3 Lunavere_LV2 lunavere-render)

if(LUNAVERE_BUILD_TESTS)
    foreach(format VST3 LV2)
        lunavere_bundle_path(${format} bundle)
        add_test(NAME HostCheck.${format}
                 COMMAND lunavere-hostcheck ${format} ${bundle})
        # HOME points at an empty folder: JUCE's LV2 host also loads ~/.lv2, where an installed
        # copy of the plug-in would shadow the one just built.
        set_tests_properties(HostCheck.${format} PROPERTIES
            TIMEOUT 900
            ENVIRONMENT "HOME=${CMAKE_BINARY_DIR}/hostcheck-home;LUNAVERE_RENDER=$<TARGET_FILE:lunavere-render>"
            FAIL_REGULAR_EXPRESSION "\\] FAIL "
            RESOURCE_LOCK display)
    endforeach()
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/hostcheck-home)
endif()
