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
# a log file. When apt-get fails it shows the cause from that log (the first failing
# package script or apt's first error), what to run next, and where the log is. When
# another package manager holds apt's lock (an automatic update, say), it says so and
# waits for it. Installing needs root: the script runs apt-get through sudo when it is not
# run as root.
#
# Sourced (`source scripts/install-deps.sh`), it only defines the groups and functions
# below and runs nothing: the test of the package step (tests/setup/) installs its
# package through apt_get_with_progress itself.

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

# How long apt-get waits for another package manager to release apt's lock, in seconds.
# An automatic update on a desktop can hold it for several minutes.
apt_lock_timeout=900

# Prints the command prefix that runs a command as root: nothing for root, else sudo.
# Fails with a message when neither is possible.
root_command_prefix() {
    if [ "$(id -u)" -eq 0 ]; then
        return 0
    fi
    if ! command -v sudo >/dev/null 2>&1; then
        echo "installing packages needs root; run this as root (sudo is not installed)" >&2
        return 1
    fi
    echo sudo
}

# Runs `apt-get update` quietly as root. When another package manager holds the lock of
# the package lists, says so and tries again every 5 seconds for up to apt_lock_timeout
# seconds (apt-get update itself does not wait for that lock).
update_package_lists() {
    local prefix output waited=0
    prefix="$(root_command_prefix)" || return 1
    while ! output="$($prefix env DEBIAN_FRONTEND=noninteractive apt-get -qq \
        -o DPkg::Lock::Timeout="$apt_lock_timeout" update </dev/null 2>&1)"; do
        if [[ "$output" != *"Could not get lock"* ]] || [ "$waited" -ge "$apt_lock_timeout" ]; then
            printf '%s\n' "$output" >&2
            return 1
        fi
        if [ "$waited" -eq 0 ]; then
            echo "Waiting for another package manager to finish (it holds apt's lock; up to $((apt_lock_timeout / 60)) minutes):"
            sed -n '/Could not get lock/{s/^E: /  /p;q}' <<<"$output"
        fi
        sleep 5
        waited=$((waited + 5))
    done
    [ -z "$output" ] || printf '%s\n' "$output"
}

# Filters apt-get's output (its standard output and error, and its status lines): prints
# apt's summary (how many packages, how much to download and to store), one line of
# progress each for downloading and for unpacking and setting up (from the status lines,
# APT::Status-Fd), and a line when apt waits for its lock; everything else goes to the
# log file $1. Status lines for files already downloaded can come before the summary;
# their progress is shown after it. The last progress line stays open for "done" or the
# failure.
show_apt_progress() {
    local log="$1" line kind="" percent=0 summary_done=0 phase="" shown="" next=0 waiting=0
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
            *"Waiting for cache lock"*)
                echo "$line" >>"$log"
                if [ "$waiting" -eq 0 ]; then
                    waiting=1
                    echo "Waiting for another package manager to finish (it holds apt's lock; up to $((apt_lock_timeout / 60)) minutes):"
                    echo "  ${line##*Waiting for cache lock: }"
                fi
                ;;
            *)
                echo "$line" >>"$log"
                ;;
        esac
    done
}

# Prints, from apt-get's log $1, what made it fail: the first package script that failed
# (the package step before it, its messages and dpkg's verdict) and apt's first error
# line; the last lines of the log when it holds neither.
show_apt_failure_cause() {
    local log="$1" first_dpkg_error first_e
    first_dpkg_error="$(grep -n -m 1 '^dpkg: error processing' "$log" | cut -d: -f1 || true)"
    first_e="$(grep -m 1 '^E: ' "$log" || true)"
    if [ -n "$first_dpkg_error" ]; then
        # From the step dpkg was taking (its "Setting up ..." line, at most 6 lines back;
        # else the 2 lines before) to dpkg's verdict on the next line.
        awk -v end="$first_dpkg_error" '
            NR >= end - 6 && NR < end {
                if ($0 ~ /^debconf: /) next
                keep[NR] = $0
                if ($0 ~ /^(Setting up|Unpacking|Preparing to unpack|Removing|Purging|Processing triggers for) /) start = NR
            }
            NR >= end && NR <= end + 1 { keep[NR] = $0; last = NR }
            NR > end + 1 { exit }
            END {
                if (! start) start = end > 2 ? end - 2 : 1
                for (i = start; i <= last; i++) if (i in keep) print "  " keep[i]
            }' "$log"
    fi
    if [ -n "$first_e" ]; then
        echo "  $first_e"
    fi
    if [ -z "$first_dpkg_error" ] && [ -z "$first_e" ]; then
        tail -n 15 "$log" | sed 's/^/  /'
    fi
}

# Runs apt-get as root with the given arguments (an action and its packages or .deb
# files), non-interactively, with the output filtered by show_apt_progress. Waits up to
# apt_lock_timeout seconds for apt's lock. On failure, prints the cause, what to run next
# and where the whole log is, and returns 1; on success removes the log.
#
#   apt_get_with_progress install cmake ninja-build
#   apt_get_with_progress purge some-package
#
# apt-get sends its status lines to descriptor 3, a copy of its standard output: apt
# marks the status descriptor close-on-exec before it starts dpkg, so with the status on
# descriptor 1 dpkg and every package script would run with standard output closed, and
# a script that prints under `set -e` would fail. The descriptor is opened by a shell
# inside sudo, since sudo closes every descriptor above 2. sudo resets the environment,
# so the non-interactive debconf frontend is handed over through env: nothing asks a
# question, and dpkg-preconfigure never looks for a terminal.
apt_get_with_progress() {
    local prefix log status states
    prefix="$(root_command_prefix)" || return 1
    log="$(mktemp "${TMPDIR:-/tmp}/larkspire-apt-get.XXXXXX.log")"
    # apt-get's status is taken either way, so a caller under `set -e` still gets the report.
    $prefix env DEBIAN_FRONTEND=noninteractive sh -c 'exec apt-get "$@" 3>&1' apt-get \
        -y -q --no-install-recommends \
        -o APT::Status-Fd=3 -o Dpkg::Use-Pty=0 -o DPkg::Lock::Timeout="$apt_lock_timeout" \
        "$@" </dev/null 2>&1 | show_apt_progress "$log" &&
        status="${PIPESTATUS[0]}" || status="${PIPESTATUS[0]}"
    if [ "$status" -eq 0 ]; then
        echo " done"
        rm -f "$log"
        return 0
    fi

    echo
    {
        echo "apt-get failed (exit status $status). The cause:"
        show_apt_failure_cause "$log"
        # Packages left unpacked, half-installed, half-configured or awaiting triggers. (The
        # states are read whole first: under pipefail, grep -q quitting early would fail
        # the pipe that feeds it.)
        states="$(dpkg-query -W -f='${db:Status-Status}\n' 2>/dev/null || true)"
        if grep -qvxE 'installed|config-files|not-installed' <<<"$states" ||
            grep -q 'dpkg --configure -a' "$log"; then
            echo "Some packages are left unpacked or half-configured. Once the cause is mended, finish"
            echo "setting them up with:"
            echo "  ${prefix:+$prefix }dpkg --configure -a"
            echo "and then run this command again."
        elif grep -q 'Could not get lock' "$log"; then
            echo "Another package manager still holds apt's lock: run this command again once it has finished."
        else
            echo "Mend the cause, then run this command again."
        fi
        echo "apt-get's whole output: $log"
    } >&2
    return 1
}

# Installs the missing packages of the groups named in the arguments.
install_deps_main() {
    if [ "$#" -eq 0 ]; then
        echo "usage: $0 GROUP... (groups: build, test, windows-build, windows-test)" >&2
        exit 2
    fi

    local packages=() missing=() group p installed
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
    for p in "${packages[@]}"; do
        if [[ "$installed" != *" ${p%%:*}=installed "* ]]; then
            missing+=("$p")
        fi
    done

    if [ "${#missing[@]}" -eq 0 ]; then
        exit 0
    fi
    root_command_prefix >/dev/null || exit 1

    echo "Installing the Debian packages for: $* (missing here: ${missing[*]})."
    echo "Reading the Debian archive's package lists (apt-get update)."
    update_package_lists || exit 1
    apt_get_with_progress install "${missing[@]}" || exit 1
    echo "Packages installed (apt records each run in /var/log/apt/history.log)."
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    install_deps_main "$@"
fi
