#!/usr/bin/env bash
# Builds the 64-bit Windows plug-in modules on this Debian machine, from the same sources
# as the Linux ones, with Debian's MinGW-w64 cross-compiler and Debian's JUCE, into
# dist/windows/:
#   Larkspire.vst3   the VST3 bundle (the module is Contents/x86_64-win/Larkspire.vst3)
#   Larkspire.dll    the VST2 module
#   Larkspire-<version>-windows-x64.zip   what a Windows user downloads: the two modules,
#                    LICENSE.txt, THIRD-PARTY-NOTICES.txt and INSTALL.txt (Windows line
#                    endings); <version> is the project's version in CMakeLists.txt
# Both modules are stripped and statically linked: they need only DLLs that come with
# Windows.
# Installs the missing Debian packages first (through sudo when not run as root).
#
#   bash scripts/build-windows.sh            # the modules
#   bash scripts/build-windows.sh --tests    # and the Windows test programs (scripts/test.sh
#                                            # runs them under Wine)
#   bash scripts/build-windows.sh --bench    # and bench/ (run it under Wine by hand)
#
# The build folder (WINDOWS_BUILD_DIR, default build-windows) keeps everything between
# runs, among it the libjpeg-turbo and libpng cross-built from Debian's source packages
# (third-party/), so later runs only rebuild what changed.
#
# Environment: WINDOWS_BUILD_DIR (default build-windows), JOBS (parallel compile jobs,
# default: all cores), LINUX_BUILD_DIR (with --tests: the Linux build whose host tests
# wrote the renders and screenshots the Windows tests compare with; default build).
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"

with_tests=0
with_bench=0
for option in "$@"; do
    case "$option" in
        --tests) with_tests=1 ;;
        --bench) with_bench=1 ;;
        *)
            echo "usage: $0 [--tests] [--bench]" >&2
            exit 2
            ;;
    esac
done

fail() {
    echo "$0: $*" >&2
    exit 1
}

groups=(build windows-build)
if [ "$with_tests" -eq 1 ] || [ "$with_bench" -eq 1 ]; then
    groups+=(windows-test)
fi
bash scripts/install-deps.sh "${groups[@]}"

# Clear errors for what the cross build cannot do without.
triple=x86_64-w64-mingw32
for program in cmake ninja "$triple-gcc-posix" "$triple-g++-posix" "$triple-objdump" dpkg-source apt-get zip; do
    command -v "$program" >/dev/null 2>&1 ||
        fail "$program is missing (bash scripts/install-deps.sh build windows-build installs it)"
done
[ -f "/usr/$triple/lib/libz.a" ] || fail "the MinGW zlib is missing (package libz-mingw-w64-dev)"
[ -f /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5/JUCEConfig.cmake ] || fail "Debian's JUCE 7.0.5 is missing (package juce-modules-source)"

build_dir="$(realpath -m "${WINDOWS_BUILD_DIR:-build-windows}")"
linux_build_dir="$(realpath -m "${LINUX_BUILD_DIR:-build}")"
jobs="${JOBS:-$(nproc)}"

prefix_options=()
targets=(Larkspire_VST3 Larkspire_VST)
build_tests=OFF
if [ "$with_tests" -eq 1 ]; then
    prefix_options+=(--tests)
    targets+=(engine_tests host_tests host_window_test)
    build_tests=ON
fi
if [ "$with_bench" -eq 1 ]; then
    prefix_options+=(--tests --benchmark)
    targets+=(engine_bench)
    build_tests=ON
fi
# The compile date and time that JUCE's sources embed (__DATE__ and __TIME__, for
# Time::getCompilationDate) are taken from SOURCE_DATE_EPOCH, which GCC honours: the last
# commit's time unless it is set already. With the PE time stamp left at zero (see the
# toolchain file), a fresh build of a commit gives the same modules, byte for byte.
epoch="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}"
export SOURCE_DATE_EPOCH="$epoch"

JOBS="$jobs" bash scripts/build-windows-prefix.sh "$build_dir/third-party" "${prefix_options[@]}"

cmake -S . -B "$build_dir" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-w64-x86_64-juce.cmake" \
    -DLARKSPIRE_WINDOWS_PREFIX="$build_dir/third-party/prefix" \
    -DCMAKE_BUILD_TYPE=Release \
    -DLARKSPIRE_BUILD_TESTS="$build_tests" \
    -DLARKSPIRE_LINUX_BUILD_DIR="$linux_build_dir" >/dev/null
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}"

# The modules (linked stripped, see the toolchain file), where a user copies them from.
artefacts="$build_dir/plugin/Larkspire_artefacts/Release"
dist=dist/windows
mkdir -p "$dist"
rm -rf "$dist/Larkspire.vst3" "$dist/Larkspire.dll"
cp -R "$artefacts/VST3/Larkspire.vst3" "$dist/"
cp "$artefacts/VST/Larkspire.dll" "$dist/"
vst3_module="$dist/Larkspire.vst3/Contents/x86_64-win/Larkspire.vst3"
for module in "$vst3_module" "$dist/Larkspire.dll"; do
    if "$triple-objdump" -h "$module" | grep -q '\.debug_'; then
        fail "$module carries debugging information: it was not linked stripped"
    fi
done

# Statically linked: every DLL a module imports must come with Windows itself.
system_dlls=" advapi32.dll comdlg32.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll"
system_dlls+=" shell32.dll shlwapi.dll user32.dll version.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll "
for module in "$vst3_module" "$dist/Larkspire.dll"; do
    while read -r dll; do
        lower="$(echo "$dll" | tr '[:upper:]' '[:lower:]')"
        case "$system_dlls" in
            *" $lower "*) ;;
            *) fail "$module imports $dll, which is not a Windows system DLL: the module is not statically linked" ;;
        esac
    done < <("$triple-objdump" -p "$module" | sed -n 's/^\s*DLL Name: //p')
done

# The package, made reproducible: the same sources give the same archive, byte for byte
# (entries in a fixed order, with fixed permissions, all dated to the last commit or to
# SOURCE_DATE_EPOCH, and no Unix extra fields).
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")"
[ -n "$version" ] || fail "no project version in $build_dir/CMakeCache.txt"
package="Larkspire-$version-windows-x64.zip"
staging="$build_dir/package"
rm -rf "$staging"
mkdir -p "$staging"
cp -R "$dist/Larkspire.vst3" "$dist/Larkspire.dll" "$staging/"
with_crlf() { sed 's/\r$//; s/$/\r/'; }
with_crlf <LICENSE >"$staging/LICENSE.txt"
with_crlf <THIRD-PARTY-NOTICES.txt >"$staging/THIRD-PARTY-NOTICES.txt"
sed "s/@VERSION@/$version/g" packaging/windows/INSTALL.txt | with_crlf >"$staging/INSTALL.txt"
find "$staging" -type d -exec chmod 755 {} +
find "$staging" -type f -exec chmod 644 {} +
find "$staging" -exec touch -d "@$epoch" {} +
rm -f "$dist"/Larkspire-*-windows-x64.zip
(cd "$staging" && find . -type f -printf '%P\n' | LC_ALL=C sort | TZ=UTC zip -q -X -@ "$root/$dist/$package")

echo "Windows VST3 plug-in: $dist/Larkspire.vst3 ($(du -k "$vst3_module" | cut -f1) KiB module)"
echo "Windows VST2 plug-in: $dist/Larkspire.dll ($(du -k "$dist/Larkspire.dll" | cut -f1) KiB)"
echo "Windows package: $dist/$package ($(du -k "$dist/$package" | cut -f1) KiB)"
if [ "$with_bench" -eq 1 ]; then
    echo "Windows benchmarks: $build_dir/bench/engine_bench.exe (run: bash scripts/wine-session.sh wine $build_dir/bench/engine_bench.exe)"
fi
