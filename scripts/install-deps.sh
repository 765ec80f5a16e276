#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the tools need.
# Checks with dpkg first, so on a machine that has everything it costs a second.
# Runs non-interactively (CI has no standard input). Needs root (or sudo).
set -euo pipefail

packages=(
    build-essential cmake pkg-config ninja-build
    juce-modules-source juce-modules-source-data
    nlohmann-json3-dev fst-dev
    libgtest-dev googletest libbenchmark-dev
    fonts-inter fonts-hack fonts-dejavu-core
    xvfb xauth xdotool imagemagick x11-utils
    clang libclang-rt-14-dev clang-format valgrind
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg -s "$p" >/dev/null 2>&1 || ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
