# The Linux release download: yamlgen-VERSION-linux-x86_64.tar.gz, one folder
# holding the fully static program with its templates folder beside it (where
# the key lookup looks first), the manual page, the README, the licence and
# the shell completion scripts.
# Only a static build makes it, since only that program runs on any Linux.
# The processor in the name is the target's: x86_64 from the static preset,
# aarch64 from the cross-built one.
set(yamlgen_tar_root yamlgen-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(yamlgen_tar ${PROJECT_BINARY_DIR}/${yamlgen_tar_root}.tar.gz)
set(yamlgen_tar_stage ${PROJECT_BINARY_DIR}/tarball)
set(yamlgen_tar_dir ${yamlgen_tar_stage}/${yamlgen_tar_root})
file(GLOB yamlgen_tar_inputs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/templates/*
     ${PROJECT_SOURCE_DIR}/completion/*)
set(yamlgen_tar_files ${PROJECT_SOURCE_DIR}/docs/yamlgen.1 ${PROJECT_SOURCE_DIR}/README.md
    ${PROJECT_SOURCE_DIR}/LICENSE)
add_custom_command(
  OUTPUT ${yamlgen_tar}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${yamlgen_tar_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${yamlgen_tar_dir}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:yamlgen> ${yamlgen_tar_files} ${yamlgen_tar_dir}
  COMMAND ${CMAKE_STRIP} ${yamlgen_tar_dir}/$<TARGET_FILE_NAME:yamlgen>
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/templates ${yamlgen_tar_dir}/templates
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/completion ${yamlgen_tar_dir}/completion
  COMMAND ${CMAKE_COMMAND} -E chdir ${yamlgen_tar_stage}
          ${CMAKE_COMMAND} -E tar czf ${yamlgen_tar} ${yamlgen_tar_root}
  DEPENDS yamlgen ${yamlgen_tar_inputs} ${yamlgen_tar_files}
  COMMENT "Packing ${yamlgen_tar_root}.tar.gz")
add_custom_target(yamlgen_tarball DEPENDS ${yamlgen_tar})
