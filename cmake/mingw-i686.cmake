# The shipped product: 32-bit Windows. This kernel cannot execute 32-bit code, so nothing built
# here is ever run.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
