# varnolt_soap_binding(DIR COMMENT) generates the SOAP binding of
# soap/varnolt.h into DIR and sets SOAP_BINDING_SOURCES in the caller to its
# two sources. The binding is generated on every build that changes the
# declaration and is never committed: -i derives VarnoltService from the
# engine context, -S makes the server side only, -L and -x skip the sample
# libraries and messages, -w the WSDL and schema, which are written by hand
# (soap/Varnolt.wsdl).
function(varnolt_soap_binding dir comment)
  set(declaration ${PROJECT_SOURCE_DIR}/soap/varnolt.h)
  add_custom_command(
    OUTPUT
      ${dir}/soapC.cpp ${dir}/soapH.h ${dir}/soapStub.h
      ${dir}/soapVarnoltService.cpp ${dir}/soapVarnoltService.h
      ${dir}/Varnolt.nsmap
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${SOAPCPP2_PROGRAM} -i -S -L -x -w -d${dir} ${declaration}
    DEPENDS ${declaration}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "${comment}"
    VERBATIM)
  set(SOAP_BINDING_SOURCES ${dir}/soapC.cpp ${dir}/soapVarnoltService.cpp
      PARENT_SCOPE)
endfunction()
