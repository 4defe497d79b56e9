# The sanitizer trees' reports folder, run by CTest as a script:
#   cmake -DREPORTS=DIR -DMODE=clear -P SanitizerReports.cmake   empties it
#   cmake -DREPORTS=DIR -DMODE=check -P SanitizerReports.cmake   shows every
#     report in it and fails when there is one
file(MAKE_DIRECTORY ${REPORTS})
file(GLOB reports ${REPORTS}/*)
if(MODE STREQUAL "clear")
  if(reports)
    file(REMOVE ${reports})
  endif()
  return()
endif()
if(reports)
  foreach(report ${reports})
    file(READ ${report} text)
    message("${report}:\n${text}")
  endforeach()
  message(FATAL_ERROR "The sanitizers found the problems above")
endif()
