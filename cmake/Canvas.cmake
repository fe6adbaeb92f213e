# lunavere_canvas: the software painter of the picture tools (tools/canvas), linked by the
# scene-picture generator and the preview. The artwork renderer compiles the same sources on its
# own (scripts/render-artwork.sh), so that re-rendering assets/ needs no configured build.
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)

file(GLOB LUNAVERE_CANVAS_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/canvas/*.cpp)
add_library(lunavere_canvas STATIC ${LUNAVERE_CANVAS_SOURCES})
target_include_directories(lunavere_canvas PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/tools/canvas)
target_link_libraries(lunavere_canvas PUBLIC JPEG::JPEG PNG::PNG Freetype::Freetype)
if(NOT CMAKE_CONFIGURATION_TYPES)
    # The pictures are painted with an optimised painter even in a Debug build tree.
    target_compile_options(lunavere_canvas PRIVATE -O2)
endif()
