# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 toolchain (posix threads:
# g++-mingw-w64-x86-64-posix). Used for the Windows modules and for the libraries they
# need that Debian does not ship for MinGW (scripts/build-windows-prefix.sh builds those
# into a private prefix).
#
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DLARKSPIRE_WINDOWS_PREFIX=<prefix> ...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LARKSPIRE_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LARKSPIRE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LARKSPIRE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${LARKSPIRE_MINGW_TRIPLE}-windres)

# Headers, libraries and CMake packages come only from the MinGW sysroot and the private
# prefix, never from the Linux system; programs (juceaide, clang-format, ...) are the
# build machine's own.
set(LARKSPIRE_WINDOWS_PREFIX "" CACHE PATH "Private prefix holding the cross-built libjpeg, libpng and Google Benchmark")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LARKSPIRE_WINDOWS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${LARKSPIRE_MINGW_TRIPLE})
if(LARKSPIRE_WINDOWS_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH "${LARKSPIRE_WINDOWS_PREFIX}")
    # The prefix is on the compiler's own search paths too, for libraries that are
    # linked by name (-ljpeg) rather than found.
    set(CMAKE_C_FLAGS_INIT "-isystem ${LARKSPIRE_WINDOWS_PREFIX}/include")
    set(CMAKE_CXX_FLAGS_INIT "-isystem ${LARKSPIRE_WINDOWS_PREFIX}/include")
    set(larkspire_prefix_link "-L${LARKSPIRE_WINDOWS_PREFIX}/lib")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and DLL links the C and C++ runtimes and winpthreads statically, so the
# modules need nothing beside the system DLLs that every Windows installation has. The
# linker leaves the PE header's time stamp at zero instead of the time of linking, so the
# same objects always link to the same bytes.
foreach(kind EXE SHARED MODULE)
    set(CMAKE_${kind}_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp ${larkspire_prefix_link}")
endforeach()

# Release DLLs (the plug-in modules) are linked stripped, so the tests load the very files
# that are shipped; programs keep their symbols for Wine's backtraces.
set(CMAKE_SHARED_LINKER_FLAGS_RELEASE_INIT "-s")
set(CMAKE_MODULE_LINKER_FLAGS_RELEASE_INIT "-s")
