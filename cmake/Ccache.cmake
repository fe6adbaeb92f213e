# Compiles through ccache when it is installed: rebuilds after a clean, and builds of another
# clone of the repository, are then mostly cache hits.
find_program(LUNAVERE_CCACHE ccache)
if(LUNAVERE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_CURRENT_LIST_DIR}/ccache-launcher.sh)
endif()
