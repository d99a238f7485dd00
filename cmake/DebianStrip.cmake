# Run by CPack between installing into its staging folder and packing it. Strips the programs
# the way dh_strip does for every Debian package: all symbols, and the compilers' version notes
# (.comment, .note) that a plain strip keeps; the Python module, a shared object, of every
# symbol that its loading does not need.
file(GLOB _programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/*"
                    "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/libexec/vorn/*")
if(NOT _programs)
  message(FATAL_ERROR "no programs to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS _programs)
  execute_process(
    COMMAND ${CPACK_VORN_STRIP} --remove-section=.comment --remove-section=.note ${program}
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
if(CPACK_VORN_PYTHON_DIR)
  file(GLOB _modules
       "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VORN_PYTHON_DIR}/*.so")
  if(NOT _modules)
    message(FATAL_ERROR "no Python module to strip under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
  endif()
  foreach(module IN LISTS _modules)
    execute_process(
      COMMAND ${CPACK_VORN_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
              ${module}
      COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
endif()
