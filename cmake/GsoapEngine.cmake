# The SOAP engine, compiled here from gSOAP's own sources on every system:
# Debian's gsoap source package, the same stdsoap2.cpp and dom.cpp with the
# same defines. Debian's libgsoap++ has no TLS, and its TLS variant is built
# with compression and cookies, which change the engine's replies (a gzip
# body must get the fault that names WITH_GZIP).
#
# soapcpp2, of the installed gsoap package, generates the binding, and the
# engine must be of its version. scripts/install-deps.sh brings the sources
# of that version into build-deps/ of the repository, once for every build
# tree; configure only uses them. VARNOLT_GSOAP_SOURCE_DIR names unpacked
# sources elsewhere.
find_program(SOAPCPP2_PROGRAM soapcpp2)
if(NOT SOAPCPP2_PROGRAM)
  message(FATAL_ERROR
    "soapcpp2 is missing: run scripts/install-deps.sh, which installs gsoap")
endif()
execute_process(COMMAND ${SOAPCPP2_PROGRAM} -V
  OUTPUT_VARIABLE soapcpp2_version OUTPUT_STRIP_TRAILING_WHITESPACE
  RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT soapcpp2_version MATCHES "^[0-9]+\\.[0-9]+\\.[0-9]+$")
  message(FATAL_ERROR "${SOAPCPP2_PROGRAM} -V gives no version")
endif()

set(VARNOLT_GSOAP_SOURCE_DIR "" CACHE PATH
    "Unpacked gSOAP sources (holding gsoap/stdsoap2.cpp) of soapcpp2's version")
set(gsoap_sources ${VARNOLT_GSOAP_SOURCE_DIR})
if(NOT gsoap_sources)
  set(gsoap_sources ${PROJECT_SOURCE_DIR}/build-deps/gsoap-${soapcpp2_version})
endif()
set(gsoap ${gsoap_sources}/gsoap)
if(NOT EXISTS ${gsoap}/stdsoap2.cpp)
  message(FATAL_ERROR
    "gSOAP's sources of soapcpp2's version ${soapcpp2_version} are missing: "
    "${gsoap}/stdsoap2.cpp does not exist. Run scripts/install-deps.sh, which "
    "brings them into build-deps/, or name unpacked sources of that version "
    "with -DVARNOLT_GSOAP_SOURCE_DIR=DIR.")
endif()
# The engine's version as stdsoap2.h states it, 208124 for 2.8.124.
file(STRINGS ${gsoap}/stdsoap2.h version_line
     REGEX "^#define GSOAP_VERSION [0-9]+$" LIMIT_COUNT 1)
string(REGEX REPLACE "^#define GSOAP_VERSION " "" engine_number "${version_line}")
string(REPLACE "." ";" version_parts ${soapcpp2_version})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
math(EXPR soapcpp2_number "${major} * 100000 + ${minor} * 1000 + ${patch}")
if(NOT engine_number STREQUAL soapcpp2_number)
  message(FATAL_ERROR
    "The gSOAP sources in ${gsoap_sources} are of version ${engine_number}, "
    "soapcpp2 is ${soapcpp2_version}: the binding needs the engine of its own "
    "version. Run scripts/install-deps.sh, or name sources of that version "
    "with -DVARNOLT_GSOAP_SOURCE_DIR=DIR.")
endif()

# The Windows build brings its own (cmake/WindowsDependencies.cmake).
if(NOT TARGET OpenSSL::SSL)
  find_package(OpenSSL 3.0 REQUIRED)
endif()

# The engine library `name` with TLS and the public defines that follow;
# every file that includes stdsoap2.h must see them: without them struct soap
# has another layout than the engine's.
function(varnolt_gsoap_engine name)
  add_library(${name} STATIC ${gsoap}/stdsoap2.cpp ${gsoap}/dom.cpp)
  target_compile_definitions(${name} PUBLIC
    WITH_IPV6 WITH_DOM WITH_OPENSSL ${ARGN})
  # The engine still calls OpenSSL's RSA and DH functions of before 3.0, for
  # options that the service does not use.
  target_compile_definitions(${name} PRIVATE OPENSSL_SUPPRESS_DEPRECATED)
  target_compile_options(${name} PRIVATE ${VARNOLT_UNCHECKED_FLAGS})
  target_include_directories(${name} SYSTEM PUBLIC ${gsoap})
  target_link_libraries(${name} PUBLIC OpenSSL::SSL OpenSSL::Crypto)
  if(WIN32)
    target_link_libraries(${name} PUBLIC ws2_32)
  endif()
endfunction()

# The service's engine. The hash tables of serialised pointers and of parsed
# ids and hrefs take the sizes of the engine's lean build: a print's
# messages hold a handful of elements, and every connection copies the
# whole context, tables included, from the listener's (81.5 KiB with these
# against 160 KiB with the engine's defaults).
varnolt_gsoap_engine(gsoap_engine SOAP_PTRHASH=32 SOAP_IDHASH=19)
