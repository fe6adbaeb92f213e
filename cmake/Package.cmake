# The Debian package (`make package`): CPack's DEB generator over the system layout of
# cmake/Install.cmake (every component a plain install takes), under /usr.
#
# Dependencies: dpkg-shlibdeps reads them from our three binaries when cpack starts
# (cmake/PackageDepends.cmake.in). CPack's own CPACK_DEBIAN_PACKAGE_SHLIBDEPS would run `file` once
# for each of the 31250 scene pictures first (about half an hour). The X11 libraries JUCE opens at
# run time with dlopen (libX11.so.6 and its extensions) are not linked, so they are listed here.
if(APPLE OR WIN32 OR NOT TARGET Lunavere_Standalone)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lunavere)
set(CPACK_PACKAGE_VENDOR "Lunavere Developers")
set(CPACK_PACKAGE_VERSION ${LUNAVERE_VERSION})
set(CPACK_PACKAGE_CONTACT "Lunavere Developers <developers@lunavere.audio>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereo audio effect plug-in (VST3, LV2, Standalone)")
set(CPACK_PACKAGE_DESCRIPTION "Lunavere is a stereo audio effect: an endless phaser, a tape-like
multi-tap delay, a diffuse 12-channel reverb, a side-chain compressor and a
three-band compressor, driven by three macro dials and a scene selector.

This package holds the VST3 and LV2 plug-ins, the Standalone app and the
scene pictures its television shows.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 0)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(LUNAVERE_RUNTIME_DEPENDS "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1")
configure_file(${CMAKE_CURRENT_LIST_DIR}/PackageDepends.cmake.in ${CMAKE_BINARY_DIR}/PackageDepends.cmake.in @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/PackageDepends.cmake INPUT ${CMAKE_BINARY_DIR}/PackageDepends.cmake.in)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/PackageDepends.cmake)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "jackd")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The scene pictures are JPEGs: gzip is quick and xz would gain almost nothing.
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)

include(CPack)
