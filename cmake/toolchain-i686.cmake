# Cross build for 32-bit Windows with mingw-w64 (compiled and linked, not run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(PM_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${PM_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PM_TRIPLE}-g++-posix)
# The posix thread model gives std::mutex and std::thread (GoogleTest needs them); with -static
# its runtime is linked in like the rest of the GCC runtime.
set(CMAKE_RC_COMPILER ${PM_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PM_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
