# Run by CPack between installing into its staging folder and packing it. Strips the programs
# the way dh_strip does for every Debian package: all symbols, and the compilers' version notes
# (.comment, .note) that a plain strip keeps.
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
