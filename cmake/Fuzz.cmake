# lunavere-fuzz-state: the libFuzzer target on the saved-state parser (tests/fuzz). Built only in
# the AddressSanitizer tree with clang (cmake/Sanitizers.cmake sets LUNAVERE_FUZZING); run by
# `make fuzz`.
if(NOT LUNAVERE_FUZZING)
    return()
endif()

add_executable(lunavere-fuzz-state ${CMAKE_CURRENT_SOURCE_DIR}/tests/fuzz/StateFuzzer.cpp)
lunavere_link_core(lunavere-fuzz-state)
target_link_options(lunavere-fuzz-state PRIVATE -fsanitize=fuzzer)
set_target_properties(lunavere-fuzz-state PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
