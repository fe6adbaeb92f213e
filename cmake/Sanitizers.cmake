# Sanitizer builds. LUNAVERE_SANITIZER selects one:
#   address  AddressSanitizer + UndefinedBehaviorSanitizer (with clang also the coverage hooks that
#            libFuzzer needs, so the state fuzzer lunavere-fuzz-state builds in the same tree)
#   thread   ThreadSanitizer
#   undefined  UndefinedBehaviorSanitizer alone
# Each sanitizer gets its own build tree (`make asan` uses build-asan/ with clang, `make tsan`
# build-tsan/ with the default compiler).
# The flags apply to every target defined after this file, JUCE's modules included, so this file
# is read at the end of project() (the Makefile passes it as CMAKE_PROJECT_Lunavere_INCLUDE).
include_guard(GLOBAL)

set(LUNAVERE_SANITIZER "" CACHE STRING "Sanitizer build: address, thread, undefined or empty")
set_property(CACHE LUNAVERE_SANITIZER PROPERTY STRINGS "" address thread undefined)

if(NOT LUNAVERE_SANITIZER)
    return()
endif()

set(_lunavere_clang OFF)
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_lunavere_clang ON)
endif()

if(LUNAVERE_SANITIZER STREQUAL "address")
    set(_lunavere_sanitize "address,undefined")
    if(_lunavere_clang)
        string(APPEND _lunavere_sanitize ",fuzzer-no-link")
    endif()
elseif(LUNAVERE_SANITIZER STREQUAL "thread")
    set(_lunavere_sanitize "thread")
elseif(LUNAVERE_SANITIZER STREQUAL "undefined")
    set(_lunavere_sanitize "undefined")
else()
    message(FATAL_ERROR "LUNAVERE_SANITIZER must be address, thread or undefined, not '${LUNAVERE_SANITIZER}'")
endif()

message(STATUS "Lunavere: sanitizer build (-fsanitize=${_lunavere_sanitize})")
add_compile_options(-fsanitize=${_lunavere_sanitize} -fno-omit-frame-pointer -g1)
# Link without libFuzzer's runtime: only the fuzz target links it (with -fsanitize=fuzzer).
string(REPLACE ",fuzzer-no-link" "" _lunavere_link_sanitize "${_lunavere_sanitize}")
add_link_options(-fsanitize=${_lunavere_link_sanitize})
if(_lunavere_clang AND LUNAVERE_SANITIZER STREQUAL "address")
    # clang links UBSan's C++ part only when asked.
    add_link_options(-fsanitize-link-c++-runtime)
endif()
# UBSan: function-pointer type checks trip over JUCE's deliberate casts of callbacks; vptr checks
# need RTTI everywhere. Both are noise here.
if(LUNAVERE_SANITIZER STREQUAL "address" OR LUNAVERE_SANITIZER STREQUAL "undefined")
    if(_lunavere_clang)
        add_compile_options(-fno-sanitize=function)
    endif()
endif()

# The state fuzzer (tests/fuzz), built when the toolchain has libFuzzer.
if(LUNAVERE_SANITIZER STREQUAL "address" AND _lunavere_clang)
    set(LUNAVERE_FUZZING ON)
endif()
