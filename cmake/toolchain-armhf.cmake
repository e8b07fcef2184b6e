# Cross build for the board's 32-bit ARM (hard float) with Debian's
# crossbuild-essential-armhf and the armhf -dev packages of the dependencies
# (multiarch). Tests run under qemu-user: CTest prefixes every test binary with
# the emulator, and the Python tests get it in BB_EMULATOR.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)

set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
# GCC notes the ARM calling convention change of GCC 7.1 at every std::vector
# of some element types; nothing here crosses that boundary.
set(CMAKE_CXX_FLAGS_INIT "-Wno-psabi")

# Multiarch: the armhf libraries live beside the host's under /usr.
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf /usr)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(BB_QEMU_ARM qemu-arm-static)
if(NOT BB_QEMU_ARM)
  find_program(BB_QEMU_ARM qemu-arm)
endif()
if(BB_QEMU_ARM)
  # The multiarch armhf C library (libc6:armhf) under /, not the cross
  # toolchain's copy, whose loader may be of another release than libc.so.
  set(CMAKE_CROSSCOMPILING_EMULATOR ${BB_QEMU_ARM} -L /)
endif()

# SDL 1.2's -dev packages cannot be installed for armhf beside the host's, so
# where no armhf sdl.pc exists, cmake/armhf-pkgconfig describes SDL: the
# host's headers (the same for both) and the armhf runtime libraries.
if(NOT EXISTS /usr/lib/arm-linux-gnueabihf/pkgconfig/sdl.pc)
  set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_CURRENT_LIST_DIR}/armhf-pkgconfig:$ENV{PKG_CONFIG_LIBDIR}")
endif()
