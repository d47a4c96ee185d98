# Installation and the Debian package.
#
# A template key is looked up in a templates folder beside the program, and
# the program finds its own directory with symbolic links resolved. So the
# program and its templates go together into a private directory, and bin/
# holds a relative symbolic link to the program there.
include(GNUInstallDirs)

set(YAMLGEN_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_LIBEXECDIR}/yamlgen" CACHE STRING
    "Directory, relative to the prefix, for the program and its templates folder")
set(yamlgen_doc_files ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/templates.md
    ${PROJECT_SOURCE_DIR}/LICENSE)

if(WIN32)
  # Windows has no link to lean on: the program and its templates sit in bin.
  set(YAMLGEN_INSTALL_PROGRAM_DIR "${CMAKE_INSTALL_BINDIR}")
endif()

install(TARGETS yamlgen RUNTIME DESTINATION ${YAMLGEN_INSTALL_PROGRAM_DIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/templates/ DESTINATION ${YAMLGEN_INSTALL_PROGRAM_DIR}/templates)
install(FILES ${yamlgen_doc_files} DESTINATION ${CMAKE_INSTALL_DOCDIR})

if(NOT WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake)

  # Shell completion, where each shell looks under the prefix. (Debian's zsh
  # reads packaged completions from vendor-completions instead; the package
  # moves the file there, see DebianFiles.cmake.)
  set(yamlgen_completion ${PROJECT_SOURCE_DIR}/completion)
  install(FILES ${yamlgen_completion}/yamlgen.bash RENAME yamlgen
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
  install(FILES ${yamlgen_completion}/_yamlgen DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/site-functions)
  install(FILES ${yamlgen_completion}/yamlgen.fish
          DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)

  # The link is made relative, so that it holds under any prefix and inside
  # the package's staging tree; installing a link copies it as a link.
  file(RELATIVE_PATH yamlgen_link_target /prefix/${CMAKE_INSTALL_BINDIR}
       /prefix/${YAMLGEN_INSTALL_PROGRAM_DIR}/yamlgen)
  set(yamlgen_link ${PROJECT_BINARY_DIR}/install/yamlgen)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install)
  file(CREATE_LINK ${yamlgen_link_target} ${yamlgen_link} SYMBOLIC)
  install(FILES ${yamlgen_link} DESTINATION ${CMAKE_INSTALL_BINDIR})

  include(${CMAKE_CURRENT_LIST_DIR}/DebianFiles.cmake)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGE_NAME yamlgen)
  set(CPACK_PACKAGE_VENDOR "yamlgen project")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "render a YAML document from a template and variables")
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${YAMLGEN_DEB_MAINTAINER}")
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_PACKAGE_DESCRIPTION
      "yamlgen renders a YAML document, or any other text, from a template file\nand a set of variables, given as options or as a JSON document on standard\ninput.")
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  # The program links only the C and C++ runtime libraries; dpkg-shlibdeps
  # names their packages and versions.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  include(CPack)
endif()
