# Cross-build for 32-bit Windows with Debian's mingw-w64 (the -posix compilers, whose
# standard library has std::thread and std::mutex). Programs are linked statically, so the
# executable needs no runtime DLLs beside it, and run under Wine when the build runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LUMEROTH_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
