# DawSession.LV2 and DawSession.VST3: the built bundles inside a real DAW, Ardour 7, driven headless
# through its Lua session host (tests/daw/daw_session_test.py; scripts/setup.sh installs Ardour).
# Each test makes a session with a stereo track, inserts the plug-in, sets two parameters,
# exports twice, saves, reloads the session in a new process and exports again; it checks the
# restored values, that an export does not start with the previous one's tail, and that no
# export holds NaN or infinity. Skipped (exit 77) where ardour7-lua is not installed.
#
# Not in sanitizer builds: a sanitized plug-in cannot be loaded into an ordinary host.
if(LUNAVERE_SANITIZER OR APPLE OR WIN32)
    return()
endif()

find_program(LUNAVERE_PYTHON3 python3)
if(NOT LUNAVERE_PYTHON3)
    message(STATUS "python3 not found: the DAW session tests are not registered")
    return()
endif()

foreach(format LV2 VST3)
    lunavere_bundle_path(${format} bundle)
    add_test(NAME DawSession.${format}
             COMMAND ${LUNAVERE_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/tests/daw/daw_session_test.py
                     ${format} ${bundle} --work ${CMAKE_BINARY_DIR}/daw-test/${format})
    set_tests_properties(DawSession.${format} PROPERTIES
        TIMEOUT 300
        SKIP_RETURN_CODE 77
        LABELS daw)
endforeach()
