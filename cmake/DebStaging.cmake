# Run by CPack on the staged files of the Debian package, before they are
# packed. Debian's zsh reads the completion functions of packages from
# vendor-completions; site-functions is left to the local administrator.
set(yamlgen_staged_share ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share/zsh)
if(IS_DIRECTORY ${yamlgen_staged_share}/site-functions)
  file(RENAME ${yamlgen_staged_share}/site-functions ${yamlgen_staged_share}/vendor-completions)
endif()
