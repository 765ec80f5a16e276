# Read by CMake after its Windows platform settings (CMAKE_USER_MAKE_RULES_OVERRIDE_CXX of
# mingw-w64-x86_64-juce.cmake): JUCE's image decoding needs libjpeg and libpng (with zlib)
# on every link, ahead of CMake's default list of Windows system libraries, which stays.
set(CMAKE_CXX_STANDARD_LIBRARIES_INIT "-ljpeg -lpng16 -lz ${CMAKE_CXX_STANDARD_LIBRARIES_INIT}")
