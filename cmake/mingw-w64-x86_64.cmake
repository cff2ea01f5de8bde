# Cross-compiles Velmorix.exe for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORIX_MINGW_PREFIX x86_64-w64-mingw32)
# The POSIX threading flavour: its C++ library has std::mutex and std::thread (GoogleTest needs
# them); the thread library is linked in statically like the rest.
set(CMAKE_C_COMPILER ${VELMORIX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VELMORIX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${VELMORIX_MINGW_PREFIX}-windres)

# Headers and libraries come from the mingw-w64 tree only; programs (the host tools) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORIX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One file to copy: the C and C++ run-time libraries are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
