# The SOAP engine, compiled here from gSOAP's own sources on every system:
# Debian's gsoap source package, the same stdsoap2.cpp and dom.cpp with the
# same defines. Debian's libgsoap++ has no TLS, and its TLS variant is built
# with compression and cookies, which change the engine's replies (a gzip
# body must get the fault that names WITH_GZIP).
#
# VARNOLT_GSOAP_SOURCE_DIR names the unpacked source package; left empty,
# scripts/fetch-sources.sh unpacks the version of the installed gsoap
# package, whose soapcpp2 generates the binding, into build-deps/ of the
# repository, once for all build trees.
set(VARNOLT_GSOAP_SOURCE_DIR "" CACHE PATH
    "The unpacked gSOAP source package (holds gsoap/stdsoap2.cpp)")
if(NOT VARNOLT_GSOAP_SOURCE_DIR)
  execute_process(
    COMMAND ${PROJECT_SOURCE_DIR}/scripts/fetch-sources.sh
            ${PROJECT_SOURCE_DIR}/build-deps gsoap
    OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gSOAP's sources could not be fetched (see above)")
  endif()
  set(VARNOLT_GSOAP_SOURCE_DIR ${fetched} CACHE PATH
      "The unpacked gSOAP source package (holds gsoap/stdsoap2.cpp)" FORCE)
endif()

set(gsoap ${VARNOLT_GSOAP_SOURCE_DIR}/gsoap)
if(NOT EXISTS ${gsoap}/stdsoap2.cpp)
  message(FATAL_ERROR
    "VARNOLT_GSOAP_SOURCE_DIR must name gSOAP's sources: ${gsoap}/stdsoap2.cpp "
    "is missing")
endif()

# The Windows build brings its own (cmake/WindowsDependencies.cmake).
if(NOT TARGET OpenSSL::SSL)
  find_package(OpenSSL 3.0 REQUIRED)
endif()

# Every file that includes stdsoap2.h must see these defines: without them
# struct soap has another layout than the engine's.
add_library(gsoap_engine STATIC ${gsoap}/stdsoap2.cpp ${gsoap}/dom.cpp)
target_compile_definitions(gsoap_engine PUBLIC
  WITH_IPV6 WITH_DOM WITH_OPENSSL)
# The engine still calls OpenSSL's RSA and DH functions of before 3.0, for
# options that the service does not use.
target_compile_definitions(gsoap_engine PRIVATE OPENSSL_SUPPRESS_DEPRECATED)
target_compile_options(gsoap_engine PRIVATE ${VARNOLT_UNCHECKED_FLAGS})
target_include_directories(gsoap_engine SYSTEM PUBLIC ${gsoap})
target_link_libraries(gsoap_engine PUBLIC OpenSSL::SSL OpenSSL::Crypto)
if(WIN32)
  target_link_libraries(gsoap_engine PUBLIC ws2_32)
endif()
