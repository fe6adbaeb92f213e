# Compiles through ccache when it is installed: rebuilds after a clean are then mostly cache hits.
find_program(LUNAVERE_CCACHE ccache)
if(LUNAVERE_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(CMAKE_C_COMPILER_LAUNCHER ${LUNAVERE_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${LUNAVERE_CCACHE})
endif()
