# The shipped product: 32-bit Windows. Its tests run under wine32 (on the kernel, or through qemu's
# user-mode emulator where the kernel cannot: scripts/i386_lane.py), on a 64-bit prefix (as a
# WOW64 process) or a 32-bit one.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOOLCHAIN_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
