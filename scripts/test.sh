#!/usr/bin/env bash
# Builds everything with the tests and runs every test through CTest: first the Linux
# build, then engine_tests once more under the address and undefined-behaviour sanitizers,
# then the Windows modules, cross-built (scripts/build-windows.sh) and tested under Wine
# against what the Linux tests rendered and photographed.
# Installs the missing Debian packages of the build, test, windows-build and windows-test
# groups first (through sudo when not run as root). The tests run under a virtual X
# display (Xvfb), since the editor tests open real windows.
#
#   bash scripts/test.sh
#
# Environment: BUILD_DIR (build folder, default build), ASAN_BUILD_DIR (engine_tests with
# the address and undefined-behaviour sanitizers, default build-asan), WINDOWS_BUILD_DIR
# (the Windows build folder, default build-windows), JOBS (parallel compile jobs and tests,
# default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build test windows-build windows-test

build_dir="${BUILD_DIR:-build}"
windows_build_dir="${WINDOWS_BUILD_DIR:-build-windows}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$jobs"

(cd "$build_dir" && xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600)

# engine_tests again, built (alone) with AddressSanitizer and UndefinedBehaviorSanitizer: a
# read out of bounds or undefined behaviour in the engine's block loops fails the run.
echo "== engine_tests under AddressSanitizer and UndefinedBehaviorSanitizer"
asan_build_dir="${ASAN_BUILD_DIR:-build-asan}"
cmake -S . -B "$asan_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=ON -DWITH_ASAN=ON
cmake --build "$asan_build_dir" -j "$jobs" --target engine_tests
UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$asan_build_dir/tests/engine/engine_tests" --gtest_brief=1

# The Windows modules: engine tests, the modules in a host (with the render compared with
# the Linux modules' one) and the hosted editor, each program one test under Wine.
echo "== The Windows modules, tested under Wine"
WINDOWS_BUILD_DIR="$windows_build_dir" LINUX_BUILD_DIR="$build_dir" JOBS="$jobs" \
    bash scripts/build-windows.sh --tests
WINEPREFIX="$(realpath "$windows_build_dir")/wine-prefix" \
    bash scripts/wine-session.sh \
    ctest --test-dir "$windows_build_dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600
