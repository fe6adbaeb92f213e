# lunavere-soak: long offline render with every parameter automated (tools/soak); `make soak`.
add_executable(lunavere-soak
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/soak/Soak.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tools/render/DemoLoop.cpp)
lunavere_link_core(lunavere-soak)
target_include_directories(lunavere-soak PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/render)
set_target_properties(lunavere-soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# A short soak in the test suite: two minutes of automated audio must stay finite, bounded and
# audible (the full hour is `make soak`).
if(LUNAVERE_BUILD_TESTS AND NOT LUNAVERE_SANITIZER)
    add_test(NAME Soak.TwoMinutes COMMAND lunavere-soak --minutes 2)
    set_tests_properties(Soak.TwoMinutes PROPERTIES TIMEOUT 300)
endif()
