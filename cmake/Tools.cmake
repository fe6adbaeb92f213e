# Command-line tools built on the plug-in library.
file(GLOB LUNAVERE_RENDER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/render/*.cpp)
add_executable(lunavere-render ${LUNAVERE_RENDER_SOURCES})
lunavere_link_core(lunavere-render)
set_target_properties(lunavere-render PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

# Where an installed binary finds the scene pictures (used by `make package-test`).
add_executable(lunavere-resources ${CMAKE_CURRENT_SOURCE_DIR}/tools/resources/ResourcesProbe.cpp)
lunavere_link_core(lunavere-resources)
set_target_properties(lunavere-resources PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
