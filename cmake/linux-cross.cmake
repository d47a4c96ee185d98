# Cross-builds a static Linux program with one of Debian's cross compilers
# (g++-TRIPLE). Included by the toolchain file of each target, which sets
# yamlgen_cross_triple and yamlgen_cross_processor first. Everything is linked
# statically, the unit tests too, so that qemu's user-mode emulator runs them
# without the target's C library; CTest runs each test through that emulator.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${yamlgen_cross_processor})

set(CMAKE_C_COMPILER ${yamlgen_cross_triple}-gcc)
set(CMAKE_CXX_COMPILER ${yamlgen_cross_triple}-g++)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${yamlgen_cross_processor}-static)

# Headers and libraries come from the target's own folder only; programs run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${yamlgen_cross_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
