#!/usr/bin/env bash
# Builds everything with the tests and runs every test through CTest.
# Installs missing Debian packages first. The tests run under a virtual X display
# (Xvfb), since the editor tests open real windows.
#
#   bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=ON
cmake --build "$build_dir" -j "$(nproc)"

cd "$build_dir"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600
