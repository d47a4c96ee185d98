# The static Linux s390x program and its unit tests, cross-built with
# Debian's g++-s390x-linux-gnu and run under qemu-s390x-static: a big-endian
# machine, which checks that no code depends on the build machine's byte order.
set(yamlgen_cross_triple s390x-linux-gnu)
set(yamlgen_cross_processor s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
