# Checks that the folders of client/ include one another downwards only (CTest
# Layering.IncludesPointDownwards). The audio engine must build and run without a window or a
# host wrapper, so client/dsp may use the shared ring and the parameters but nothing of the
# processor, the editor or the television; client/core, at the bottom, uses nothing of ours.
# The processor and the editor are left out: they know each other, as JUCE's processor and
# editor do (createEditor).
#
#   cmake -DSOURCE_DIR=<repository> -P cmake/CheckLayering.cmake
cmake_minimum_required(VERSION 3.22)

if(NOT SOURCE_DIR)
    message(FATAL_ERROR "CheckLayering: pass -DSOURCE_DIR=<repository>")
endif()

# Folder, then the folders it may include from (besides itself).
set(_allowed_core "")
set(_allowed_parameters core)
set(_allowed_resources core)
set(_allowed_dsp core parameters)
set(_allowed_tv core parameters dsp resources)

file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR}/client ${SOURCE_DIR}/client/*)
set(_failures 0)
foreach(folder core parameters resources dsp tv)
    file(GLOB _files ${SOURCE_DIR}/client/${folder}/*.h ${SOURCE_DIR}/client/${folder}/*.cpp)
    foreach(file IN LISTS _files)
        file(STRINGS ${file} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS _includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
            # "folder/Name.h" names its folder; a bare "Name.h" is the including folder's own
            # file or, through the include paths, one in another folder (EmbeddedResources.h).
            set(target "")
            if(header MATCHES "^([A-Za-z0-9_]+)/")
                set(target ${CMAKE_MATCH_1})
            elseif(NOT EXISTS ${SOURCE_DIR}/client/${folder}/${header})
                foreach(other IN LISTS _folders)
                    if(EXISTS ${SOURCE_DIR}/client/${other}/${header})
                        set(target ${other})
                    endif()
                endforeach()
            endif()
            if(target STREQUAL "" OR target STREQUAL folder OR NOT target IN_LIST _folders)
                continue()
            endif()
            if(NOT target IN_LIST _allowed_${folder})
                file(RELATIVE_PATH _shown ${SOURCE_DIR} ${file})
                message(SEND_ERROR "${_shown} includes \"${header}\": client/${folder} may not use client/${target}")
                math(EXPR _failures "${_failures} + 1")
            endif()
        endforeach()
    endforeach()
endforeach()

if(_failures EQUAL 0)
    message(STATUS "Layering: every include of core, parameters, resources, dsp and tv points downwards")
endif()
