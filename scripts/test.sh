#!/usr/bin/env bash
# Builds everything with the tests and runs every test through CTest.
# Installs the missing Debian packages of the build and test groups first (through
# sudo when not run as root). The tests run under a virtual X display (Xvfb), since
# the editor tests open real windows.
#
#   bash scripts/test.sh
#
# Environment: BUILD_DIR (build folder, default build), JOBS (parallel compile jobs
# and tests, default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build test

build_dir="${BUILD_DIR:-build}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$jobs"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --no-tests=error -j "$jobs" --timeout 600
