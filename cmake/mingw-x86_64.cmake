# The same sources for x86_64: the native helper of the 32-bit product, and the build that
# carries the component suites.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TOOLCHAIN_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
# MinGW-w64's winnt.h includes all of GCC's x86intrin.h on x86_64 (every AVX-512 header, each
# under its own target pragma): more than half of each file's compile, for intrinsics nothing
# here calls. Its include guard set beforehand keeps it out; winnt.h's own SSE2 header stays.
set(CMAKE_C_FLAGS_INIT "-D_X86INTRIN_H_INCLUDED")
set(CMAKE_CXX_FLAGS_INIT "-D_X86INTRIN_H_INCLUDED")
