# The MinGW-w64 toolchain (mingw-w64-x86_64.cmake) plus what Debian's JUCE 7.0.5 needs
# when it is cross-compiled for Windows:
# - JUCE's CMake package is Debian's Linux one; its helper juceaide runs on the build
#   machine, which is right, since it only generates sources.
# - Debian removed JUCE's bundled FLAC and Ogg Vorbis, so those readers are off, and
#   its bundled libjpeg and libpng, so the cross-built ones from the private prefix are
#   linked into every target (juce-image-libraries.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64.cmake")

set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package (juce-modules-source)")

string(APPEND CMAKE_C_FLAGS_INIT " -DJUCE_USE_FLAC=0 -DJUCE_USE_OGGVORBIS=0")
string(APPEND CMAKE_CXX_FLAGS_INIT " -DJUCE_USE_FLAC=0 -DJUCE_USE_OGGVORBIS=0")

set(CMAKE_USER_MAKE_RULES_OVERRIDE_CXX "${CMAKE_CURRENT_LIST_DIR}/juce-image-libraries.cmake")
