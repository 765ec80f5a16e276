# Language level and build switches shared by every target of the project.
set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type" FORCE)
endif()

option(LARKSPIRE_BUILD_TESTS "Build the tests and benchmarks" ON)
option(WITH_ASAN "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(WITH_TSAN "Build with ThreadSanitizer" OFF)
option(LARKSPIRE_BUILD_FUZZERS "Build the libFuzzer targets in tests/fuzz (clang only; see scripts/fuzz.sh)" OFF)

# The two runtimes cannot share one process; use a build folder for each.
if(WITH_ASAN AND WITH_TSAN)
    message(FATAL_ERROR "WITH_ASAN and WITH_TSAN cannot be combined: configure a separate build folder for each")
endif()

if(WITH_ASAN)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(LARKSPIRE_BUILD_FUZZERS)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "LARKSPIRE_BUILD_FUZZERS needs clang (libFuzzer)")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(WITH_TSAN)
    add_compile_options(-fsanitize=thread)
    add_link_options(-fsanitize=thread)
endif()

# Our own source files compile with every warning as an error.
function(larkspire_own_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} TARGET_DIRECTORY ${target}
        PROPERTIES COMPILE_OPTIONS "-Werror")
endfunction()

# JUCE's module sources (and through them the fst headers of the VST2 client) are
# compiled inside our targets, where they would print hundreds of warnings that are
# not ours to fix. This turns warnings off for those files only, in the given
# targets; our own files keep theirs. Call it for every target that compiles JUCE
# module sources: the shared code, the plug-in formats, the host support library
# and the tools.
function(larkspire_quiet_juce_sources)
    file(GLOB juce_module_sources
        "${JUCE_MODULES_DIR}/*/*.c" "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm")
    set_property(SOURCE ${juce_module_sources} TARGET_DIRECTORY ${ARGN}
        APPEND PROPERTY COMPILE_OPTIONS -w)
endfunction()
