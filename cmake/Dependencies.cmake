# JUCE 8 and immer. By default they come from the cache that scripts/setup.sh fills; point
# LUNAVERE_JUCE_DIR at any JUCE 8 checkout and LUNAVERE_IMMER_DIR at a folder that contains
# immer/map.hpp to use your own.
if(DEFINED ENV{LUNAVERE_DEPS})
    set(_lunavere_deps "$ENV{LUNAVERE_DEPS}")
else()
    set(_lunavere_deps "$ENV{HOME}/.cache/lunavere-deps")
endif()

set(LUNAVERE_JUCE_DIR "${_lunavere_deps}/juce-8.0.6" CACHE PATH "JUCE 8 source tree")
set(LUNAVERE_IMMER_DIR "${_lunavere_deps}/immer-0.8.1/usr/include" CACHE PATH "Folder holding immer/map.hpp")

if(NOT EXISTS "${LUNAVERE_JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE not found at ${LUNAVERE_JUCE_DIR}. Run scripts/setup.sh or set LUNAVERE_JUCE_DIR.")
endif()
if(NOT EXISTS "${LUNAVERE_IMMER_DIR}/immer/map.hpp")
    message(FATAL_ERROR "immer not found at ${LUNAVERE_IMMER_DIR}. Run scripts/setup.sh or set LUNAVERE_IMMER_DIR.")
endif()

add_subdirectory("${LUNAVERE_JUCE_DIR}" juce EXCLUDE_FROM_ALL)

add_library(lunavere_immer INTERFACE)
target_include_directories(lunavere_immer SYSTEM INTERFACE "${LUNAVERE_IMMER_DIR}")

# Google Highway (Debian's libhwy-dev): the DSP kernels are compiled once per instruction set and
# the best one the processor has is chosen at run time, so one binary runs on any x86-64.
find_package(hwy 1.0 CONFIG REQUIRED)
