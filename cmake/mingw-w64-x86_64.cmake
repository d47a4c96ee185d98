# Cross-builds the Windows x86-64 console program with Debian's mingw-w64.
# The "posix" flavour of the compiler brings std::thread (through
# winpthreads); everything is linked statically so that the .exe runs alone,
# without the toolchain's DLLs beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(yamlgen_mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${yamlgen_mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${yamlgen_mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${yamlgen_mingw_triple}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Headers and libraries come from the target's sysroot only; programs run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${yamlgen_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
