#!/usr/bin/env bash
# Builds what the Windows build needs beyond Debian's MinGW-w64 packages into a private
# prefix (scripts/build-windows.sh calls it):
#   libjpeg-turbo and libpng  static, cross-built from Debian's source packages (Debian's
#                             JUCE has its bundled copies removed)
#   nlohmann json, fst        the headers of Debian's Linux packages, staged into the prefix
#                             (the cross build looks for headers only in the MinGW sysroot
#                             and the prefix)
#   GoogleTest                with --tests: cross-built from Debian's googletest sources
#   Google Benchmark          with --benchmark: cross-built from Debian's source package
#
#   bash scripts/build-windows-prefix.sh <folder> [--tests] [--benchmark]
#
# <folder> receives apt/ (a private apt configuration and state, so the machine's own
# apt configuration is never changed), sources/, build/ and prefix/. Each part is built
# once: a stamp in prefix/.stamps records the version built, and later runs reuse it.
# The source packages are whatever version the archive offers now (the newest that can
# be downloaded); no version is pinned.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "$#" -lt 1 ]; then
    echo "usage: $0 FOLDER [--tests] [--benchmark]" >&2
    exit 2
fi
mkdir -p "$1"
work="$(cd "$1" && pwd)"
shift
with_tests=0
with_benchmark=0
for option in "$@"; do
    case "$option" in
        --tests) with_tests=1 ;;
        --benchmark) with_benchmark=1 ;;
        *)
            echo "$0: unknown option $option" >&2
            exit 2
            ;;
    esac
done

apt_dir="$work/apt"
sources="$work/sources"
builds="$work/build"
prefix="$work/prefix"
stamps="$prefix/.stamps"
jobs="${JOBS:-$(nproc)}"
toolchain="$root/cmake/toolchains/mingw-w64-x86_64.cmake"
sysroot=/usr/x86_64-w64-mingw32
mkdir -p "$sources" "$builds" "$stamps"

fail() {
    echo "$0: $*" >&2
    exit 1
}

# --- the private apt configuration -------------------------------------------------

apt_options=(
    -o "Dir::Etc::SourceList=$apt_dir/sources.list"
    -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
    -o "Dir::State=$apt_dir/state"
    -o "Dir::Cache=$apt_dir/cache"
    -o "Dir::State::status=/var/lib/dpkg/status"
    -o "Debug::NoLocking=1"
    -o "APT::Sandbox::User=$(id -un)"
)

# The machine's Debian archive entries for this release, as deb-src entries: one-line
# "deb" entries of sources.list files and deb822 stanzas of .sources files whose suite
# belongs to this release.
write_source_list() {
    local codename
    codename="$(. /etc/os-release && echo "${VERSION_CODENAME:-}")"
    [ -n "$codename" ] || fail "cannot tell the Debian release from /etc/os-release"
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/state/lists/partial" "$apt_dir/cache/archives/partial"

    local file
    : >"$apt_dir/sources.list"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk -v release="$codename" '
            $1 == "deb" {
                for (i = 2; i <= NF; ++i)
                    if ($i ~ "^" release "(-|$)") { sub(/^deb/, "deb-src"); print; next }
            }' "$file" >>"$apt_dir/sources.list"
    done
    : >"$apt_dir/sources.list.d/release.sources"
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk -v release="$codename" '
            BEGIN { RS = ""; ORS = "\n\n" }
            /(^|\n)Types:[^\n]*deb/ && $0 ~ ("(^|\n)Suites:[^\n]*[ \t]" release "(-[a-z]+)?([ \t]|\n|$)") {
                sub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print
            }' "$file" >>"$apt_dir/sources.list.d/release.sources"
    done
    if [ ! -s "$apt_dir/sources.list" ] && [ ! -s "$apt_dir/sources.list.d/release.sources" ]; then
        fail "found no Debian archive entries for '$codename' in /etc/apt to fetch source packages from"
    fi
}

apt_updated=0
update_source_index() {
    if [ "$apt_updated" -eq 0 ]; then
        write_source_list
        echo "Reading the Debian archive's source package index (private apt state in $apt_dir)" >&2
        apt-get "${apt_options[@]}" -qq update || fail "apt-get update of the source index failed"
        apt_updated=1
    fi
}

# Downloads and unpacks the current version of a Debian source package into
# $sources/<package>, and prints its version. Tries the archive's candidate first and
# then every other version the index lists, since a mirror may lack the newest files.
# Needs update_source_index first (run in this shell, not in the $(...) around this).
fetch_source() {
    local package="$1" version dsc
    local download="$sources/$package.download"
    rm -rf "$download" "$sources/$package"
    mkdir -p "$download"

    local candidates
    candidates="$(apt-cache "${apt_options[@]}" showsrc "$package" 2>/dev/null | awk '/^Version:/ { print $2 }')"
    [ -n "$candidates" ] || fail "the Debian archive lists no source package $package"

    for version in "" $candidates; do
        rm -f "$download"/*
        if (cd "$download" && apt-get "${apt_options[@]}" -qq source --download-only "$package${version:+=$version}" >/dev/null 2>&1); then
            dsc="$(ls "$download"/*.dsc)"
            dpkg-source --no-check -x "$dsc" "$sources/$package" >/dev/null || fail "could not unpack $dsc"
            sed -n 's/^Version: //p' "$dsc"
            return 0
        fi
    done
    fail "could not download any version of the source package $package ($candidates)"
}

# True when the stamp of the part says it was built from this version.
built() {
    [ -f "$stamps/$1" ] && [ "$(cat "$stamps/$1")" = "$2" ]
}

cross_cmake() {
    local name="$1"
    shift
    cmake -S "$sources/$name" -B "$builds/$name" -G Ninja -Wno-dev \
        -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DLARKSPIRE_WINDOWS_PREFIX="$prefix" \
        -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        "$@" >"$builds/$name.configure.log" 2>&1 || fail "configuring $name failed (see $builds/$name.configure.log)"
}

# Builds a configured part and installs it into the prefix, its output in a log file.
cross_build_and_install() {
    local name="$1"
    { cmake --build "$builds/$name" -j "$jobs" && cmake --install "$builds/$name"; } >"$builds/$name.build.log" 2>&1 ||
        fail "building $name failed (see $builds/$name.build.log)"
}

# --- the parts -----------------------------------------------------------------------

# libjpeg-turbo: the static library only; no SIMD (it would need nasm). JUCE includes
# jpeglib.h inside a namespace of its own after windows.h has been read, with
# JPEG_INTERNALS defined: so jpegint.h goes into the prefix too, and jconfig.h's typedef
# of "boolean" must not be skipped in C++ because windows.h declared one at file scope.
build_jpeg() {
    if [ -f "$stamps/libjpeg-turbo" ]; then return; fi
    local version
    update_source_index
    version="$(fetch_source libjpeg-turbo)"
    echo "Cross-building libjpeg-turbo $version"
    rm -rf "$builds/libjpeg-turbo"
    cross_cmake libjpeg-turbo -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    cmake --build "$builds/libjpeg-turbo" -j "$jobs" --target jpeg-static >"$builds/libjpeg-turbo.build.log" 2>&1 ||
        fail "building libjpeg-turbo failed (see $builds/libjpeg-turbo.build.log)"

    mkdir -p "$prefix/include" "$prefix/lib"
    cp "$builds/libjpeg-turbo/libjpeg.a" "$prefix/lib/"
    cp "$sources/libjpeg-turbo/"{jpeglib.h,jmorecfg.h,jerror.h,jpegint.h} "$prefix/include/"
    sed 's|^#ifndef __RPCNDR_H__ .*|#if !defined(__RPCNDR_H__) \|\| defined(__cplusplus)  /* C++: JUCE wraps this header in a namespace */|' \
        "$builds/libjpeg-turbo/jconfig.h" >"$prefix/include/jconfig.h"
    grep -q '__cplusplus' "$prefix/include/jconfig.h" || fail "jconfig.h of libjpeg-turbo $version has no boolean guard to widen"
    echo "$version" >"$stamps/libjpeg-turbo"
}

# libpng: static, against the MinGW zlib (libz-mingw-w64-dev).
build_png() {
    if [ -f "$stamps/libpng1.6" ]; then return; fi
    local version
    update_source_index
    version="$(fetch_source libpng1.6)"
    echo "Cross-building libpng $version"
    rm -rf "$builds/libpng1.6"
    cross_cmake libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF \
        -DZLIB_LIBRARY="$sysroot/lib/libz.a" -DZLIB_INCLUDE_DIR="$sysroot/include"
    cross_build_and_install libpng1.6
    echo "$version" >"$stamps/libpng1.6"
}

# Header-only packages of the build machine, staged where the cross build looks.
stage_headers() {
    local version
    version="$(dpkg-query -W -f='${Version}' nlohmann-json3-dev)"
    if ! built nlohmann-json "$version"; then
        rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
        mkdir -p "$prefix/include" "$prefix/share/cmake"
        cp -r /usr/include/nlohmann "$prefix/include/"
        cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
        echo "$version" >"$stamps/nlohmann-json"
    fi
    version="$(dpkg-query -W -f='${Version}' fst-dev)"
    if ! built fst "$version"; then
        rm -rf "$prefix/include/pluginterfaces/fst"
        mkdir -p "$prefix/include/pluginterfaces"
        cp -r /usr/include/pluginterfaces/fst "$prefix/include/pluginterfaces/"
        echo "$version" >"$stamps/fst"
    fi
}

# GoogleTest from the sources Debian's googletest package installs.
build_gtest() {
    local version
    version="$(dpkg-query -W -f='${Version}' googletest)"
    if built googletest "$version"; then return; fi
    echo "Cross-building GoogleTest $version"
    rm -rf "$builds/googletest" "$sources/googletest"
    ln -s /usr/src/googletest "$sources/googletest"
    cross_cmake googletest -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON
    cross_build_and_install googletest
    echo "$version" >"$stamps/googletest"
}

build_benchmark() {
    if [ -f "$stamps/benchmark" ]; then return; fi
    local version
    update_source_index
    version="$(fetch_source benchmark)"
    echo "Cross-building Google Benchmark $version"
    rm -rf "$builds/benchmark"
    # The version it reports is given as Debian's build gives it (it would read Git tags).
    local upstream="${version#*:}"
    cross_cmake benchmark -DGIT_VERSION="${upstream%-*}" -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
        -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_ENABLE_LTO=OFF -DBENCHMARK_ENABLE_INSTALL=ON
    cross_build_and_install benchmark
    echo "$version" >"$stamps/benchmark"
}

build_jpeg
build_png
stage_headers
if [ "$with_tests" -eq 1 ]; then build_gtest; fi
if [ "$with_benchmark" -eq 1 ]; then build_benchmark; fi
