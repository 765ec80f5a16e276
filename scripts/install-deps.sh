#!/usr/bin/env bash
# Installs the Debian packages of the named groups that this machine is missing.
#
#   bash scripts/install-deps.sh build        # what building the plug-ins needs
#   bash scripts/install-deps.sh build test   # and what the tests and tools add
#   bash scripts/install-deps.sh windows-build windows-test   # the Windows modules and their tests
#
# Checks with dpkg first, so on a machine that has everything it costs a second.
# Runs non-interactively (CI has no standard input) and quietly: it prints apt's summary
# and the download and installation progress, and keeps the rest of apt-get's output in
# a log file that it shows only if apt-get fails. Installing needs root: the script runs
# apt-get through sudo when it is not run as root.
set -euo pipefail

# Each group is a bash array named group_<name> (a hyphen in the group's name is an
# underscore in the array's).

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
# sanitizer runtimes for the fuzz targets; clang-format and valgrind; qemu-user, which runs
# the engine tests on emulated processors without AVX2.
group_test=(
    libgtest-dev googletest libbenchmark-dev
    xvfb xauth xdotool imagemagick x11-utils fonts-dejavu-core
    clang libclang-rt-14-dev clang-format valgrind
    qemu-user
)

# The Windows modules (scripts/build-windows.sh, on top of the build group): Debian's
# MinGW-w64 cross-compilers with posix threads and the MinGW zlib; dpkg-dev unpacks the
# libjpeg-turbo and libpng source packages that are cross-built from Debian's archive;
# zip makes the package a Windows user downloads.
group_windows_build=(
    g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
    mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 libz-mingw-w64-dev
    dpkg-dev zip
)

# The Windows modules' tests: GoogleTest's sources (cross-built for Windows), Wine to run
# the Windows programs, a virtual X display with screenshots for the editor under Wine,
# and unzip to check the package.
group_windows_test=(
    googletest
    wine wine64
    xvfb xauth imagemagick
    unzip
)

if [ "$#" -eq 0 ]; then
    echo "usage: $0 GROUP... (groups: build, test, windows-build, windows-test)" >&2
    exit 2
fi

packages=()
for group in "$@"; do
    if ! declare -p "group_${group//-/_}" >/dev/null 2>&1; then
        echo "$0: no package group named '$group'" >&2
        exit 2
    fi
    declare -n members="group_${group//-/_}"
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

# sudo resets the environment, so the non-interactive debconf frontend is handed to
# apt-get through env: nothing asks a question, and dpkg-preconfigure never looks for a
# terminal (without it, it prints "unable to re-open stdin" when there is none).
apt_get=("${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get)

echo "Reading the Debian archive's package lists (apt-get update)."
"${apt_get[@]}" -qq update

# apt-get's and dpkg's own output (a few lines per package) goes to a log file; this
# prints apt's summary (how many packages, how much to download and to store) and the
# progress that apt reports through its status lines (APT::Status-Fd). Status lines for
# files already downloaded can come before the summary; their progress is shown after it.
log="$(mktemp "${TMPDIR:-/tmp}/larkspire-apt-get.XXXXXX.log")"
show_progress() {
    local line kind="" percent=0 summary_done=0 phase="" shown="" next=0
    advance() {
        [ -n "$kind" ] || return 0
        if [ "$kind" != "$phase" ]; then
            phase="$kind"
            next=10
        fi
        while [ "$percent" -ge "$next" ] && [ "$next" -le 100 ]; do
            if [ "$shown" != "$phase" ]; then
                [ -z "$shown" ] || echo " done"
                [ "$phase" = dlstatus ] && printf 'Downloading:' || printf 'Unpacking and setting up:'
                shown="$phase"
            fi
            printf ' %d %%' "$next"
            next=$((next + 10))
        done
    }
    while IFS= read -r line; do
        case "$line" in
            dlstatus:* | pmstatus:*)
                IFS=: read -r kind _ percent _ <<<"$line"
                percent="${percent%%.*}"
                percent="${percent:-0}"
                if [ "$kind" = pmstatus ]; then summary_done=1; fi
                [ "$summary_done" -eq 0 ] || advance
                ;;
            *" newly installed, "* | "Need to get "* | "After this operation, "*)
                echo "$line"
                if [[ "$line" == "After this operation, "* ]]; then
                    summary_done=1
                    advance
                fi
                ;;
            *)
                echo "$line" >>"$log"
                ;;
        esac
    done
}
# The last progress line stays open for "done" or the failure.
if ! "${apt_get[@]}" install -y -q --no-install-recommends -o APT::Status-Fd=1 -o Dpkg::Use-Pty=0 \
    "${missing[@]}" </dev/null 2>&1 | show_progress; then
    echo
    echo "$0: apt-get failed; its last lines (all of them are in $log):" >&2
    tail -n 25 "$log" >&2
    exit 1
fi
echo " done"
rm -f "$log"
echo "Packages installed (apt keeps its own record in /var/log/apt/term.log and history.log)."
