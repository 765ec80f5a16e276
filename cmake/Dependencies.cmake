# Everything comes from Debian's packages (scripts/install-deps.sh installs them).
find_package(JUCE 7.0.5 CONFIG REQUIRED)       # juce-modules-source
find_package(nlohmann_json 3.7 REQUIRED)       # nlohmann-json3-dev
if(LARKSPIRE_BUILD_TESTS)
    find_package(GTest REQUIRED)               # libgtest-dev
    find_package(benchmark QUIET)              # libbenchmark-dev
    include(GoogleTest)
endif()
