# TinyXML built for Windows from its sources (Debian's source package, which
# scripts/build-windows.sh fetches), under the same target name as the
# pkg-config import of the native build, and GoogleTest from Debian's sources
# for the test programs. The engine is cmake/GsoapEngine.cmake's.
set(VARNOLT_TINYXML_SOURCE_DIR "" CACHE PATH
    "The unpacked TinyXML source package (holds tinyxml.cpp)")
set(VARNOLT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the Windows test programs")

if(NOT EXISTS ${VARNOLT_TINYXML_SOURCE_DIR}/tinyxml.cpp)
  message(FATAL_ERROR
    "VARNOLT_TINYXML_SOURCE_DIR must name TinyXML's sources "
    "(scripts/build-windows.sh fetches them)")
endif()

set(tinyxml ${VARNOLT_TINYXML_SOURCE_DIR})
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
