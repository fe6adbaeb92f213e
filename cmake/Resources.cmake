# Embedded resources: every picture, font and sound in assets/ and the two shader sources in
# client/shaders become constant byte arrays, made at build time by the small lunavere-embed
# tool (one .cpp per file). The identifier is the file's folder, name and extension joined by
# underscores: assets/background.jpg -> assets_background_jpg, client/shaders/tv.frag.glsl ->
# shaders_tv_frag_glsl; each array has a companion <identifier>_size (int, bytes). The BoxIcons
# constants are generated from assets/fonts/boxicons.css. Declarations live in
# client/resources/EmbeddedResources.h and in the generated BoxIcons.h.

set(LUNAVERE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
set(LUNAVERE_RESOURCES_DIR ${LUNAVERE_GENERATED_DIR}/resources)
file(MAKE_DIRECTORY ${LUNAVERE_RESOURCES_DIR})

# Host tool that writes one array source per file.
add_executable(lunavere-embed ${CMAKE_CURRENT_SOURCE_DIR}/tools/embed/EmbedFile.cpp)
set_target_properties(lunavere-embed PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)

file(GLOB LUNAVERE_ASSET_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.jpg
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.png
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.wav
    ${CMAKE_CURRENT_SOURCE_DIR}/assets/*.ttf)
file(GLOB LUNAVERE_SHADER_FILES CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/client/shaders/*.glsl)

set(LUNAVERE_EMBEDDED_SOURCES "")
foreach(path IN LISTS LUNAVERE_ASSET_FILES LUNAVERE_SHADER_FILES)
    get_filename_component(folder "${path}" DIRECTORY)
    get_filename_component(folder "${folder}" NAME)
    get_filename_component(name "${path}" NAME)
    string(MAKE_C_IDENTIFIER "${folder}_${name}" identifier)
    if(path IN_LIST LUNAVERE_SHADER_FILES)
        set(kind text)
    else()
        set(kind binary)
    endif()
    set(output ${LUNAVERE_RESOURCES_DIR}/${identifier}.cpp)
    add_custom_command(
        OUTPUT ${output}
        COMMAND lunavere-embed "${path}" "${output}" ${identifier} ${kind}
        DEPENDS lunavere-embed "${path}"
        COMMENT "Embedding ${folder}/${name}"
        VERBATIM)
    list(APPEND LUNAVERE_EMBEDDED_SOURCES ${output})
endforeach()

# BoxIcons.h / BoxIcons.cpp from the icon font's style sheet.
set(LUNAVERE_BOXICONS_CSS ${CMAKE_CURRENT_SOURCE_DIR}/assets/fonts/boxicons.css)
add_custom_command(
    OUTPUT ${LUNAVERE_RESOURCES_DIR}/BoxIcons.h ${LUNAVERE_RESOURCES_DIR}/BoxIcons.cpp
    COMMAND ${CMAKE_COMMAND} -DCSS=${LUNAVERE_BOXICONS_CSS} -DOUT_DIR=${LUNAVERE_RESOURCES_DIR}
            -P ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateBoxIcons.cmake
    DEPENDS ${LUNAVERE_BOXICONS_CSS} ${CMAKE_CURRENT_SOURCE_DIR}/cmake/GenerateBoxIcons.cmake
    COMMENT "Generating the BoxIcons table"
    VERBATIM)

# Compiled with the plug-in library's JUCE include paths and definitions (BoxIcons.cpp uses
# juce::String) without compiling the JUCE modules a second time. Its objects end up in the
# plug-in library, which links it.
add_library(lunavere_resources OBJECT
    ${LUNAVERE_EMBEDDED_SOURCES}
    ${LUNAVERE_RESOURCES_DIR}/BoxIcons.h
    ${LUNAVERE_RESOURCES_DIR}/BoxIcons.cpp)
target_include_directories(lunavere_resources
    PUBLIC
        ${LUNAVERE_RESOURCES_DIR}
        ${LUNAVERE_GENERATED_DIR}
        ${CMAKE_CURRENT_SOURCE_DIR}/client/resources
    PRIVATE
        $<TARGET_PROPERTY:Lunavere,INCLUDE_DIRECTORIES>)
target_compile_definitions(lunavere_resources PRIVATE $<TARGET_PROPERTY:Lunavere,COMPILE_DEFINITIONS>)
set_target_properties(lunavere_resources PROPERTIES POSITION_INDEPENDENT_CODE ON)

# Preview of the window made from the artwork (not part of the plug-in; see tools/preview).
add_executable(lunavere-preview EXCLUDE_FROM_ALL ${CMAKE_CURRENT_SOURCE_DIR}/tools/preview/Preview.cpp)
target_include_directories(lunavere-preview PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tools/artwork)
target_link_libraries(lunavere-preview PRIVATE lunavere_canvas)
target_compile_definitions(lunavere-preview PRIVATE
    LUNAVERE_SOURCE_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
    LUNAVERE_BINARY_DIR="${CMAKE_BINARY_DIR}")
set_target_properties(lunavere-preview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
