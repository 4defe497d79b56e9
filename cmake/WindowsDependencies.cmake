# gSOAP and TinyXML built for Windows from their sources (Debian's source
# packages, which scripts/build-windows.sh fetches), under the same target
# names as the pkg-config imports of the native build, and GoogleTest from
# Debian's sources for the test programs.
set(VARNOLT_GSOAP_SOURCE_DIR "" CACHE PATH
    "The unpacked gSOAP source package (holds gsoap/stdsoap2.cpp)")
set(VARNOLT_TINYXML_SOURCE_DIR "" CACHE PATH
    "The unpacked TinyXML source package (holds tinyxml.cpp)")
set(VARNOLT_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH
    "GoogleTest's sources, built for the Windows test programs")

set(gsoap ${VARNOLT_GSOAP_SOURCE_DIR}/gsoap)
if(NOT EXISTS ${gsoap}/stdsoap2.cpp)
  message(FATAL_ERROR
    "VARNOLT_GSOAP_SOURCE_DIR must name gSOAP's sources: ${gsoap}/stdsoap2.cpp "
    "is missing (scripts/build-windows.sh fetches them)")
endif()
if(NOT EXISTS ${VARNOLT_TINYXML_SOURCE_DIR}/tinyxml.cpp)
  message(FATAL_ERROR
    "VARNOLT_TINYXML_SOURCE_DIR must name TinyXML's sources "
    "(scripts/build-windows.sh fetches them)")
endif()

# The defines of Debian's libgsoap++: struct soap must have the same layout
# in the engine and in everything that includes stdsoap2.h.
add_library(windows_gsoap STATIC ${gsoap}/stdsoap2.cpp ${gsoap}/dom.cpp)
target_compile_definitions(windows_gsoap PUBLIC WITH_IPV6 WITH_DOM)
target_include_directories(windows_gsoap SYSTEM PUBLIC ${gsoap})
target_link_libraries(windows_gsoap PUBLIC ws2_32)
add_library(PkgConfig::GSOAP ALIAS windows_gsoap)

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
