# The Windows build (scripts/build-windows.sh) runs its tests on this Linux machine under
# Wine. CTest starts every Windows test program through tests/wine/wine-run.sh, which
# refuses to run outside the one Wine session that scripts/wine-session.sh sets up.
#
# LARKSPIRE_UNDER_WINE: the tests of this build run under Wine.
# LARKSPIRE_RUNTIME_PATH_PREFIX: what turns a path of this machine into the path a test
#   program sees at run time ("Z:" under Wine, whose drive Z: is the Linux root).
# LARKSPIRE_LINUX_BUILD_DIR: the Linux build whose renders and screenshots the Windows
#   tests compare against.
if(CMAKE_CROSSCOMPILING AND WIN32 AND LARKSPIRE_BUILD_TESTS)
    set(LARKSPIRE_UNDER_WINE ON)
    set(LARKSPIRE_RUNTIME_PATH_PREFIX "Z:")
    set(CMAKE_CROSSCOMPILING_EMULATOR "${PROJECT_SOURCE_DIR}/tests/wine/wine-run.sh")
    set(LARKSPIRE_LINUX_BUILD_DIR "${PROJECT_SOURCE_DIR}/build" CACHE PATH
        "The Linux build whose host tests wrote the reference renders and screenshots")
else()
    set(LARKSPIRE_UNDER_WINE OFF)
    set(LARKSPIRE_RUNTIME_PATH_PREFIX "")
endif()
