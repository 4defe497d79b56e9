# TinyXML built for Windows from its sources (Debian's source package, which
# scripts/install-deps.sh windows brings into build-deps/), under the same
# target name as the pkg-config import of the native build, and GoogleTest
# from Debian's sources for the test programs. The engine is
# cmake/GsoapEngine.cmake's.
set(VARNOLT_TINYXML_SOURCE_DIR "" CACHE PATH
    "The unpacked TinyXML source package (holds tinyxml.cpp)")
set(VARNOLT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the Windows test programs")

set(tinyxml ${VARNOLT_TINYXML_SOURCE_DIR})
set(tinyxml_folder_file ${PROJECT_SOURCE_DIR}/build-deps/tinyxml.source)
if(NOT tinyxml AND EXISTS ${tinyxml_folder_file})
  file(STRINGS ${tinyxml_folder_file} tinyxml_folder LIMIT_COUNT 1)
  set(tinyxml ${PROJECT_SOURCE_DIR}/build-deps/${tinyxml_folder})
endif()
if(NOT EXISTS ${tinyxml}/tinyxml.cpp)
  message(FATAL_ERROR
    "TinyXML's sources are missing from build-deps/: run "
    "scripts/install-deps.sh windows, which brings them, or name unpacked "
    "sources with -DVARNOLT_TINYXML_SOURCE_DIR=DIR.")
endif()

# OpenSSL's static libraries, cross-built from Debian's source package by
# scripts/build-windows.sh into deps/ of this tree, under the targets that
# FindOpenSSL makes.
set(VARNOLT_OPENSSL_PREFIX ${PROJECT_BINARY_DIR}/deps/openssl-mingw64
    CACHE PATH "Where OpenSSL for Windows is installed (holds lib/libssl.a)")
if(NOT EXISTS ${VARNOLT_OPENSSL_PREFIX}/lib/libssl.a)
  message(FATAL_ERROR
    "OpenSSL built for Windows is missing from ${VARNOLT_OPENSSL_PREFIX}: "
    "scripts/build-windows.sh builds it")
endif()
add_library(OpenSSL::Crypto STATIC IMPORTED)
set_target_properties(OpenSSL::Crypto PROPERTIES
  IMPORTED_LOCATION ${VARNOLT_OPENSSL_PREFIX}/lib/libcrypto.a
  INTERFACE_INCLUDE_DIRECTORIES ${VARNOLT_OPENSSL_PREFIX}/include
  INTERFACE_LINK_LIBRARIES "ws2_32;gdi32;crypt32")
add_library(OpenSSL::SSL STATIC IMPORTED)
set_target_properties(OpenSSL::SSL PROPERTIES
  IMPORTED_LOCATION ${VARNOLT_OPENSSL_PREFIX}/lib/libssl.a
  INTERFACE_LINK_LIBRARIES OpenSSL::Crypto)

add_library(windows_tinyxml STATIC
  ${tinyxml}/tinyxml.cpp ${tinyxml}/tinyxmlparser.cpp
  ${tinyxml}/tinyxmlerror.cpp)
target_compile_definitions(windows_tinyxml PUBLIC TIXML_USE_STL)
target_include_directories(windows_tinyxml SYSTEM PUBLIC ${tinyxml})
add_library(PkgConfig::TINYXML ALIAS windows_tinyxml)

# Every test program runs under Wine, in a prefix of this build tree of its
# own, with Wine's own diagnostics off.
set(VARNOLT_WINE_LOADER /usr/lib/wine/wine64 CACHE FILEPATH
    "The Wine loader that runs Windows programs here (not on PATH in Debian)")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_COMMAND} -E env WINEPREFIX=${PROJECT_BINARY_DIR}/wine-prefix
    WINEDEBUG=-all ${VARNOLT_WINE_LOADER})
