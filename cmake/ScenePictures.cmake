# The television's scene pictures (15625 JPEGs per scene) are painted at build time by
# tools/scenes (the program is ScenePictures.cpp, with a unit per scene) into
# ${LUNAVERE_SCENE_PICTURES_DIR}, then hard-linked into the resources folder of every built plug-in bundle, where GetResourcesDirectory() finds them:
#   VST3        Lunavere.vst3/Contents/Resources/frames_*
#   LV2         Lunavere.lv2/Resources/frames_*
#   Standalone  Resources/frames_* beside the program
#   (macOS bundles: <bundle>/Contents/Resources/frames_*)
# The pictures are painted again only when the generator or the canvas it paints with changes
# (the stamp depends on the generator, which links the canvas).

find_package(Threads REQUIRED)

file(GLOB LUNAVERE_SCENES_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tools/scenes/*.cpp)
add_executable(lunavere-scenes ${LUNAVERE_SCENES_SOURCES})
target_link_libraries(lunavere-scenes PRIVATE lunavere_canvas Threads::Threads)
set_target_properties(lunavere-scenes PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
if(NOT CMAKE_CONFIGURATION_TYPES)
    # Painting 31250 pictures needs an optimised generator even in a Debug build tree.
    target_compile_options(lunavere-scenes PRIVATE -O2)
endif()

set(LUNAVERE_SCENE_PICTURES_DIR ${CMAKE_BINARY_DIR}/scene-pictures CACHE INTERNAL "Generated scene pictures")
set(LUNAVERE_SCENE_THREADS 2 CACHE STRING "Threads used to paint the scene pictures")
set(_scene_stamp ${LUNAVERE_SCENE_PICTURES_DIR}/.complete)

add_custom_command(
    OUTPUT ${_scene_stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -f ${_scene_stamp}
    COMMAND lunavere-scenes ${LUNAVERE_SCENE_PICTURES_DIR} --threads ${LUNAVERE_SCENE_THREADS}
    COMMAND ${CMAKE_COMMAND} -E touch ${_scene_stamp}
    DEPENDS lunavere-scenes
    COMMENT "Painting the scene pictures (31250 JPEGs)"
    VERBATIM)

# Resources folders of the bundles this build makes.
set(_scene_destinations "")
foreach(format VST3 LV2 Standalone AU)
    if(NOT TARGET Lunavere_${format})
        continue()
    endif()
    set(artefact "$<GENEX_EVAL:$<TARGET_PROPERTY:Lunavere_${format},JUCE_PLUGIN_ARTEFACT_FILE>>")
    if(APPLE)
        list(APPEND _scene_destinations "${artefact}/Contents/Resources")
    elseif(format STREQUAL "VST3")
        list(APPEND _scene_destinations "${artefact}/Contents/Resources")
    elseif(format STREQUAL "LV2")
        list(APPEND _scene_destinations "${artefact}/Resources")
    elseif(format STREQUAL "Standalone")
        list(APPEND _scene_destinations "$<TARGET_FILE_DIR:Lunavere_Standalone>/Resources")
    endif()
endforeach()

string(REPLACE ";" "|" _scene_destinations "${_scene_destinations}")

# Links (or copies, where links are impossible) the pictures into each bundle; a bundle that
# already holds this generation of pictures is left alone, so this step is quick on rebuilds.
add_custom_target(lunavere_scene_pictures ALL
    COMMAND ${CMAKE_COMMAND} -DSOURCE=${LUNAVERE_SCENE_PICTURES_DIR}
            "-DDESTINATIONS=${_scene_destinations}"
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/InstallScenePictures.cmake
    DEPENDS ${_scene_stamp}
    COMMENT "Installing the scene pictures into the plug-in bundles"
    VERBATIM)

# The test suite checks the painted pictures where the build puts them.
function(_lunavere_scene_pictures_for_tests)
    if(TARGET lunavere_tests)
        target_compile_definitions(lunavere_tests PRIVATE
            LUNAVERE_SCENE_PICTURES_DIR="${LUNAVERE_SCENE_PICTURES_DIR}"
            LUNAVERE_VST3_RESOURCES_DIR="$<GENEX_EVAL:$<TARGET_PROPERTY:Lunavere_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>/Contents/Resources")
    endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _lunavere_scene_pictures_for_tests)
