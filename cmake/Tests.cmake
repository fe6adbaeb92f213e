# GoogleTest suite (run by CTest) and Google Benchmark programs.
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# The suite mirrors client/: tests/<folder>/ holds the tests of client/<folder>/, tests/host the
# host-facing ones (block patterns, concurrent calls, damaged states, the offline render tool),
# and tests/support the harnesses, signals and main() they share.
set(LUNAVERE_TEST_FOLDERS core dsp parameters processor editor tv resources host support)
set(LUNAVERE_TEST_GLOBS)
foreach(folder ${LUNAVERE_TEST_FOLDERS})
    list(APPEND LUNAVERE_TEST_GLOBS ${CMAKE_CURRENT_SOURCE_DIR}/tests/${folder}/*.cpp)
endforeach()
file(GLOB LUNAVERE_TEST_SOURCES CONFIGURE_DEPENDS ${LUNAVERE_TEST_GLOBS})
add_executable(lunavere_tests ${LUNAVERE_TEST_SOURCES})
lunavere_link_core(lunavere_tests)
target_link_libraries(lunavere_tests PRIVATE GTest::gtest GTest::gmock lunavere_canvas)
target_include_directories(lunavere_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
target_compile_definitions(lunavere_tests PRIVATE
    LUNAVERE_RENDER_BINARY="$<TARGET_FILE:lunavere-render>"
    LUNAVERE_SCENES_BINARY="$<TARGET_FILE:lunavere-scenes>"
    LUNAVERE_LOGO_SOUND_SCRIPT="${CMAKE_CURRENT_SOURCE_DIR}/tools/logo-sound/make_logo_wav.py"
    LUNAVERE_FUZZ_CORPUS_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/corpus"
    LUNAVERE_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/data")
set_target_properties(lunavere_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(lunavere_tests lunavere-render lunavere-scenes)

include(GoogleTest)
gtest_discover_tests(lunavere_tests
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "LUNAVERE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")

if(benchmark_FOUND)
    file(GLOB LUNAVERE_BENCH_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/bench/*.cpp)
    if(LUNAVERE_BENCH_SOURCES)
        add_executable(lunavere-bench ${LUNAVERE_BENCH_SOURCES})
        lunavere_link_core(lunavere-bench)
        target_link_libraries(lunavere-bench PRIVATE benchmark::benchmark_main)
        set_target_properties(lunavere-bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    endif()
endif()

# The folders of client/ include one another downwards only (cmake/CheckLayering.cmake).
add_test(NAME Layering.IncludesPointDownwards
         COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR} -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/CheckLayering.cmake)
