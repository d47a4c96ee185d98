# The files a Debian package carries beside the program: the copyright file
# (the licence in Debian's machine-readable form, made from LICENSE so that
# the two never differ) and the compressed changelog. In any other
# installation they are two more harmless files beside the docs.
set(YAMLGEN_DEB_MAINTAINER "yamlgen authors <yamlgen-authors@users.noreply.invalid>" CACHE STRING
    "Maintainer field of the Debian package: a name and an address that reaches them")

file(READ ${PROJECT_SOURCE_DIR}/LICENSE yamlgen_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" yamlgen_match "${yamlgen_license}")
set(yamlgen_copyright "${CMAKE_MATCH_1}")
# The licence text after its copyright line, each line indented by a space
# and each empty line written as " .".
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]+\n\n" "" yamlgen_license_body "${yamlgen_license}")
string(STRIP "${yamlgen_license_body}" yamlgen_license_body)
string(REPLACE "\n\n" "\n.\n" yamlgen_license_body "${yamlgen_license_body}")
string(REPLACE "\n" "\n " yamlgen_license_body " ${yamlgen_license_body}")

set(yamlgen_deb_dir ${PROJECT_BINARY_DIR}/deb)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/copyright.in ${yamlgen_deb_dir}/copyright @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/deb/changelog.in ${yamlgen_deb_dir}/changelog @ONLY)

set(yamlgen_deb_changelog ${yamlgen_deb_dir}/changelog.gz)
add_custom_command(
  OUTPUT ${yamlgen_deb_changelog}
  COMMAND ${YAMLGEN_GZIP} -9nc ${yamlgen_deb_dir}/changelog > ${yamlgen_deb_changelog}
  DEPENDS ${yamlgen_deb_dir}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(yamlgen_deb_changelog ALL DEPENDS ${yamlgen_deb_changelog})

install(FILES ${yamlgen_deb_dir}/copyright ${yamlgen_deb_changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebStaging.cmake)
