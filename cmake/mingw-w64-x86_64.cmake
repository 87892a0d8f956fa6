# Cross-build for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose
# standard library has std::thread and std::mutex). Programs are linked statically, so the
# executable needs no runtime DLLs beside it, and run under Wine when the build runs them.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(LUMEROTH_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
