#!/usr/bin/env bash
# The package a Windows user downloads (dist/windows/Larkspire-<version>-windows-x64.zip,
# made by scripts/build-windows.sh), checked as that user would meet it once unpacked:
# exactly the two modules, the licence, the third-party notices and the install note;
# the modules byte for byte the ones this build made and tested, each with its version
# resource; text files with Windows line endings and the repository's text; every library
# whose code is found inside the modules named in the notices.
#
#   windows-package.sh <zip> <version> <built VST3 module> <built VST2 module> <source folder>
#
# Runs on the build machine (binutils and unzip), not under Wine.
set -euo pipefail

zip_file="$1"
version="$2"
built_vst3="$3"
built_vst2="$4"
source_dir="$5"
objdump=x86_64-w64-mingw32-objdump

failures=0
fail() {
    echo "[ FAIL ] $*"
    failures=$((failures + 1))
}

if [ ! -f "$zip_file" ]; then
    echo "[ FAIL ] no package at $zip_file (scripts/build-windows.sh makes it)"
    exit 1
fi
unzip -tq "$zip_file" >/dev/null || fail "the archive does not test clean with unzip -t"

# The listing: these five files and nothing else (no folders of their own, no build files).
expected="INSTALL.txt
LICENSE.txt
Larkspire.dll
Larkspire.vst3/Contents/x86_64-win/Larkspire.vst3
THIRD-PARTY-NOTICES.txt"
listing="$(unzip -Z1 "$zip_file" | LC_ALL=C sort)"
[ "$listing" = "$expected" ] || fail "the archive holds:
$listing
instead of:
$expected"

# Reproducible: every entry carries the same fixed time.
times="$(unzip -Z -T "$zip_file" | awk '$1 ~ /^-/ { print $7 }' | sort -u | wc -l)"
[ "$times" -eq 1 ] || fail "the entries carry $times different times, not one fixed time"

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
unzip -q "$zip_file" -d "$unpacked"

# The modules: the very files this build made (and its Windows tests loaded).
for pair in "Larkspire.vst3/Contents/x86_64-win/Larkspire.vst3:$built_vst3" "Larkspire.dll:$built_vst2"; do
    packed="$unpacked/${pair%%:*}"
    built="${pair#*:}"
    [ -f "$packed" ] || continue
    cmp -s "$packed" "$built" || fail "${pair%%:*} differs from the built module $built"
    "$objdump" -f "$packed" | grep -q 'file format pei-x86-64' || fail "${pair%%:*} is not a 64-bit Windows module"
    "$objdump" -h "$packed" | grep -q ' \.rsrc ' || fail "${pair%%:*} has no resource section (.rsrc), so no version resource"
done

# Text files: Windows line endings on every line, and the repository's text.
with_crlf() { sed 's/\r$//; s/$/\r/'; }
check_text() {
    local name="$1" source="$2"
    local file="$unpacked/$name"
    [ -f "$file" ] || return 0
    if grep -q $'[^\r]$\\|^$' "$file"; then
        fail "$name has lines without a Windows line ending (CR LF)"
    fi
    cmp -s "$file" <(sed "s/@VERSION@/$version/g" "$source" | with_crlf) ||
        fail "$name is not $source with CR LF line endings"
}
check_text LICENSE.txt "$source_dir/LICENSE"
check_text THIRD-PARTY-NOTICES.txt "$source_dir/THIRD-PARTY-NOTICES.txt"
check_text INSTALL.txt "$source_dir/packaging/windows/INSTALL.txt"

# The install note: the version, where each file goes, the preferences file.
for text in "Larkspire $version" 'C:\Program Files\Common Files\VST3\' 'Larkspire.dll' '%APPDATA%\Corvane\Larkspire_pref.json'; do
    grep -qF "$text" "$unpacked/INSTALL.txt" 2>/dev/null || fail "INSTALL.txt does not mention $text"
done

# The notices name every component whose code or data the modules hold, found by what
# each leaves in them (text, or UTF-16 text in the fonts' name tables).
modules=("$unpacked/Larkspire.dll" "$unpacked/Larkspire.vst3/Contents/x86_64-win/Larkspire.vst3")
{ strings -a "${modules[@]}" && strings -a -e b "${modules[@]}"; } >"$unpacked/strings.txt" ||
    fail "strings could not read the modules"
# JUCE is in every module: without its marker the listing is no listing, and nothing below
# would be checked.
grep -q -- N4juce "$unpacked/strings.txt" || fail "the modules' strings hold no JUCE class name: the check below would check nothing"
while IFS='|' read -r marker component; do
    if ! grep -q -- "$marker" "$unpacked/strings.txt"; then
        continue
    fi
    grep -q -- "^[0-9]*\. $component" "$unpacked/THIRD-PARTY-NOTICES.txt" ||
        fail "the modules hold $component (they contain \"$marker\"), but THIRD-PARTY-NOTICES.txt has no section for it"
done <<'EOF'
N4juce|JUCE
N9Steinberg|VST3 SDK
json.exception|JSON for Modern C++
The Inter Project Authors|Inter typeface
Source Foundry Authors|Hack typeface
libpng version|libpng
libjpeg-turbo version|libjpeg-turbo
inflate .* Copyright|zlib
GCC: (GNU)|GCC runtime libraries
Mingw-w64 runtime failure|MinGW-w64 runtime
winpthreads/src|MinGW-w64 runtime and winpthreads
EOF
grep -q 'This software is based in part on the work of the Independent JPEG Group' "$unpacked/THIRD-PARTY-NOTICES.txt" ||
    fail "THIRD-PARTY-NOTICES.txt lacks the Independent JPEG Group acknowledgement"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) of $zip_file failed"
    exit 1
fi
echo "$zip_file: $(echo "$listing" | wc -l) files as a Windows user unpacks them, modules as built and with version resources, text in CR LF"
