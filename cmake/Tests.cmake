# GoogleTest suite (run by CTest) and Google Benchmark programs.
find_package(GTest REQUIRED)
find_package(benchmark QUIET)

# The suite mirrors the code: tests/<folder>/ holds the tests of client/<folder>/, tests/tools
# those of the programs in tools/, tests/host what a host does to the plug-in (block patterns,
# calls from several threads, NaN input, damaged states), and tests/support the harnesses,
# signals and main() they share. Every .cpp below tests/ is part of the suite except the state
# fuzzer, which has its own main() (cmake/Fuzz.cmake).
file(GLOB_RECURSE LUNAVERE_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
list(FILTER LUNAVERE_TEST_SOURCES EXCLUDE REGEX "/tests/fuzz/")
# A test written straight into tests/ (as before the folders) still builds, with a reminder.
file(GLOB LUNAVERE_UNFILED_TESTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
foreach(unfiled ${LUNAVERE_UNFILED_TESTS})
    message(WARNING "${unfiled} belongs in the tests/ folder of the code it tests")
endforeach()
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
# The tests that open windows share the one X display `make test` gives them: a window that opens
# takes the keyboard focus from another test's window, and X events come late while many tests
# run. They take turns on the display (as the host checks do), and the rest run beside them. Every
# suite that puts a window on screen (EditorHarness::Open among them) belongs here.
set(LUNAVERE_WINDOW_TESTS "Editor*:ConcurrentHostCalls*:SceneChange*:Tv*:Vectorscope*:LookAndFeel*:TransportRefill*")
gtest_discover_tests(lunavere_tests
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "-${LUNAVERE_WINDOW_TESTS}"
    PROPERTIES ENVIRONMENT "LUNAVERE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp")
gtest_discover_tests(lunavere_tests
    DISCOVERY_TIMEOUT 120
    DISCOVERY_MODE PRE_TEST
    TEST_FILTER "${LUNAVERE_WINDOW_TESTS}"
    PROPERTIES ENVIRONMENT "LUNAVERE_TEST_TMP=${CMAKE_BINARY_DIR}/test-tmp" RESOURCE_LOCK display)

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
