#!/usr/bin/env bash
# Builds the Larkspire VST3 and VST2 plug-ins in Release and installs them into the
# user's plug-in folders (~/.vst3 and ~/.vst). Installs missing Debian packages first.
#
#   bash scripts/build-and-install.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build_dir=build-release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=OFF
cmake --build "$build_dir" --target Larkspire_VST3 Larkspire_VST -j "$(nproc)"

artefacts="$build_dir/plugin/Larkspire_artefacts/Release"
vst3_dir="$HOME/.vst3"
vst2_dir="$HOME/.vst"
mkdir -p "$vst3_dir" "$vst2_dir"
rm -rf "$vst3_dir/Larkspire.vst3"
cp -R "$artefacts/VST3/Larkspire.vst3" "$vst3_dir/"
cp "$artefacts/VST/Larkspire.so" "$vst2_dir/"

echo "Installed the VST3 plug-in: $vst3_dir/Larkspire.vst3"
echo "Installed the VST2 plug-in: $vst2_dir/Larkspire.so"
