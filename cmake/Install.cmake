# Install rules (Linux). The scene pictures are installed once, into a data folder, and every
# format finds them there (client/tv/ResourcesDirectory.cpp); the bundles are installed without
# the copies the build tree links into them.
#
# System layout, relative to the prefix (`cmake --install build --prefix /usr`, and the Debian
# package, cmake/Package.cmake). Components:
#   vst3        lib/vst3/Lunavere.vst3
#   lv2         lib/lv2/Lunavere.lv2
#   standalone  bin/Lunavere, share/man/man1/Lunavere.1.gz
#   pictures    share/lunavere/frames_pool, share/lunavere/frames_jungle
#   desktop     share/applications/lunavere.desktop, share/icons/hicolor/<size>/apps/lunavere.png
#   doc         share/doc/lunavere/copyright, share/doc/lunavere/changelog.gz
#
# A user install (scripts/install.sh) takes `standalone` with the prefix ~/.local and two
# components that a plain `cmake --install` leaves out:
#   user-plugins  .vst3/Lunavere.vst3, .lv2/Lunavere.lv2   (prefix: $HOME)
#   user-data     lunavere/frames_*, applications/..., icons/hicolor/...   (prefix: $XDG_DATA_HOME)
#
# Plug-in binaries are stripped by `cmake --install --strip` and by CPack (CPACK_STRIP_FILES).
if(APPLE OR WIN32 OR NOT TARGET Lunavere_VST3 OR NOT TARGET Lunavere_LV2 OR NOT TARGET Lunavere_Standalone)
    return()
endif()

set(_vst3_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Lunavere_VST3,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(_lv2_bundle "$<GENEX_EVAL:$<TARGET_PROPERTY:Lunavere_LV2,JUCE_PLUGIN_ARTEFACT_FILE>>")
set(_packaging ${CMAKE_CURRENT_SOURCE_DIR}/packaging)
set(_generated ${CMAKE_BINARY_DIR}/packaging)

# Strips installed binaries (paths relative to the prefix, wildcards allowed) when the install is
# asked to strip (`cmake --install --strip`, CPack's CPACK_STRIP_FILES), as Debian's tools do:
# symbols not needed for linking and the .comment section go. install(DIRECTORY) does not strip,
# and install(TARGETS) keeps .comment.
function(_lunavere_strip component)
    set(paths "")
    set(options "")
    foreach(argument IN LISTS ARGN)
        if(argument STREQUAL "EXCLUDE_FROM_ALL")
            list(APPEND options ${argument})
        else()
            string(APPEND paths " \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${argument}\"")
        endif()
    endforeach()
    install(CODE "
        if(CMAKE_INSTALL_DO_STRIP)
            file(GLOB _binaries ${paths})
            foreach(_binary IN LISTS _binaries)
                execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded --remove-section=.comment \"\${_binary}\"
                                RESULT_VARIABLE _rc)
                if(NOT _rc EQUAL 0)
                    message(FATAL_ERROR \"cannot strip \${_binary}\")
                endif()
            endforeach()
        endif()"
        COMPONENT ${component} ${options})
endfunction()

# The bundles as built, without the scene pictures linked into them.
function(_lunavere_install_bundles component vst3_destination lv2_destination)
    set(options ${ARGN})
    install(DIRECTORY "${_vst3_bundle}" DESTINATION "${vst3_destination}" COMPONENT ${component} ${options}
            PATTERN "frames_pool" EXCLUDE
            PATTERN "frames_jungle" EXCLUDE
            PATTERN ".scene-pictures" EXCLUDE)
    # The LV2 bundle's Resources folder holds nothing but the pictures.
    install(DIRECTORY "${_lv2_bundle}" DESTINATION "${lv2_destination}" COMPONENT ${component} ${options}
            PATTERN "Resources" EXCLUDE)
    _lunavere_strip(${component}
        "${vst3_destination}/Lunavere.vst3/Contents/*/Lunavere.so"
        "${lv2_destination}/Lunavere.lv2/libLunavere.so"
        ${options})
endfunction()

# The scene pictures, the desktop entry and its icon. `data` is the data folder (share, or
# $XDG_DATA_HOME for a user).
function(_lunavere_install_data pictures_component desktop_component data)
    set(options ${ARGN})
    install(DIRECTORY "${LUNAVERE_SCENE_PICTURES_DIR}/frames_pool" "${LUNAVERE_SCENE_PICTURES_DIR}/frames_jungle"
            DESTINATION "${data}lunavere" COMPONENT ${pictures_component} MESSAGE_NEVER ${options})
    install(FILES ${_packaging}/lunavere.desktop DESTINATION "${data}applications" COMPONENT ${desktop_component} ${options})
    foreach(size 48 64 128)
        install(FILES ${_packaging}/icons/lunavere-${size}.png DESTINATION "${data}icons/hicolor/${size}x${size}/apps"
                RENAME lunavere.png COMPONENT ${desktop_component} ${options})
    endforeach()
endfunction()

_lunavere_install_bundles(vst3 lib/vst3 lib/lv2)
_lunavere_install_data(pictures desktop share/)
_lunavere_install_bundles(user-plugins .vst3 .lv2 EXCLUDE_FROM_ALL)
_lunavere_install_data(user-data user-data "" EXCLUDE_FROM_ALL)

install(TARGETS Lunavere_Standalone RUNTIME DESTINATION bin COMPONENT standalone)
_lunavere_strip(standalone bin/Lunavere)

# The shipped binaries resolve every symbol when loaded and keep their relocations read-only
# (a plug-in with a missing symbol then fails to load at once, not in the middle of a session).
foreach(format VST3 LV2 Standalone)
    target_link_options(Lunavere_${format} PRIVATE "LINKER:-z,relro,-z,now")
endforeach()

# Documents, compressed as Debian wants them: the manual page, the changelog (its entry carries
# the version from cmake/Version.cmake) and the copyright file.
find_program(LUNAVERE_GZIP gzip REQUIRED)
# The changelog's date is the last commit's (stable across rebuilds), else today.
execute_process(COMMAND git -C ${CMAKE_CURRENT_SOURCE_DIR} log -1 --format=%cD
                OUTPUT_VARIABLE _changelog_date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _git)
if(NOT _git EQUAL 0 OR _changelog_date STREQUAL "")
    string(TIMESTAMP _changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file(${_packaging}/changelog.in ${_generated}/changelog @ONLY)
add_custom_command(
    OUTPUT ${_generated}/Lunavere.1.gz ${_generated}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${_packaging}/Lunavere.1 ${_generated}/Lunavere.1
    COMMAND ${CMAKE_COMMAND} -E copy ${_generated}/changelog ${_generated}/changelog.tmp
    COMMAND ${LUNAVERE_GZIP} -9nf ${_generated}/Lunavere.1
    COMMAND ${LUNAVERE_GZIP} -9nf ${_generated}/changelog.tmp
    COMMAND ${CMAKE_COMMAND} -E rename ${_generated}/changelog.tmp.gz ${_generated}/changelog.gz
    DEPENDS ${_packaging}/Lunavere.1 ${_generated}/changelog
    COMMENT "Compressing the manual page and the changelog"
    VERBATIM)
add_custom_target(lunavere_documents ALL DEPENDS ${_generated}/Lunavere.1.gz ${_generated}/changelog.gz)

install(FILES ${_generated}/Lunavere.1.gz DESTINATION share/man/man1 COMPONENT standalone)
install(FILES ${_packaging}/copyright ${_generated}/changelog.gz DESTINATION share/doc/lunavere COMPONENT doc)
