# The static Linux arm64 program and its unit tests, cross-built with
# Debian's g++-aarch64-linux-gnu and run under qemu-aarch64-static.
set(yamlgen_cross_triple aarch64-linux-gnu)
set(yamlgen_cross_processor aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
