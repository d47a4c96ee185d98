# The manual page is installed compressed, as man and Debian expect it:
# gzip -9n leaves out the name and time stamp, so the bytes are the same on
# every build.
find_program(YAMLGEN_GZIP gzip)
set(yamlgen_man_source ${PROJECT_SOURCE_DIR}/docs/yamlgen.1)
if(YAMLGEN_GZIP)
  set(yamlgen_man_page ${PROJECT_BINARY_DIR}/install/yamlgen.1.gz)
  add_custom_command(
    OUTPUT ${yamlgen_man_page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/install
    COMMAND ${YAMLGEN_GZIP} -9nc ${yamlgen_man_source} > ${yamlgen_man_page}
    DEPENDS ${yamlgen_man_source}
    COMMENT "Compressing the manual page")
  add_custom_target(yamlgen_man_page ALL DEPENDS ${yamlgen_man_page})
else()
  set(yamlgen_man_page ${yamlgen_man_source})
endif()
install(FILES ${yamlgen_man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
