#!/usr/bin/env bash
# Installs the Debian packages of the named groups that this machine is missing.
#
#   bash scripts/install-deps.sh build        # what building the plug-ins needs
#   bash scripts/install-deps.sh build test   # and what the tests and tools add
#
# Checks with dpkg first, so on a machine that has everything it costs a second.
# Runs non-interactively (CI has no standard input). Installing needs root: the
# script runs apt-get through sudo when it is not run as root.
set -euo pipefail

# Each group is a bash array named group_<name>.

# Building the plug-ins: compiler and build tools, JUCE's module sources (which bring
# the X11, GTK, ALSA, FreeType and curl development packages JUCE builds against),
# nlohmann json, Debian's VST2 headers and the two fonts compiled into the plug-ins.
group_build=(
    build-essential cmake pkg-config ninja-build
    juce-modules-source juce-modules-source-data
    nlohmann-json3-dev fst-dev
    fonts-inter fonts-hack
)

# The tests and tools: GoogleTest and Google Benchmark; a virtual X display, pointer
# control, screenshots and a default font for the real-window tests; clang with its
# sanitizer runtimes for the fuzz targets; clang-format and valgrind.
group_test=(
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
    clang libclang-rt-14-dev clang-format valgrind
)

if [ "$#" -eq 0 ]; then
    echo "usage: $0 GROUP... (groups: build, test)" >&2
    exit 2
fi

packages=()
for group in "$@"; do
    if ! declare -p "group_$group" >/dev/null 2>&1; then
        echo "$0: no package group named '$group'" >&2
        exit 2
    fi
    declare -n members="group_$group"
    packages+=("${members[@]}")
    unset -n members
done

# One dpkg query for all of them (a package asked for as name:arch is looked up by name).
installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' -- "${packages[@]}" 2>/dev/null || true) "
missing=()
for p in "${packages[@]}"; do
    if [[ "$installed" != *" ${p%%:*}=installed "* ]]; then
        missing+=("$p")
    fi
done

if [ "${#missing[@]}" -eq 0 ]; then
    exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "$0: installing packages needs root; run this as root (sudo is not installed)" >&2
        exit 1
    fi
    sudo_cmd=(sudo)
fi

echo "Installing the Debian packages for: $* (missing here: ${missing[*]})."
echo "With their dependencies this can be several hundred packages on a fresh machine;"
echo "apt-get runs quietly and takes a few minutes (see the README for the sizes)."
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" < /dev/null
echo "Packages installed."
