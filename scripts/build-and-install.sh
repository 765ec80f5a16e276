#!/usr/bin/env bash
# Builds the Larkspire VST3 and VST2 plug-ins in Release and installs them into the
# plug-in folders of the user who runs it (~/.vst3 and ~/.vst), with the third-party
# notices (THIRD-PARTY-NOTICES.txt) inside the VST3 bundle and beside the VST2 module
# (~/.vst/Larkspire-THIRD-PARTY-NOTICES.txt). Installs the missing Debian packages of the
# build group first; only that step needs root, and the script asks sudo for it. Run
# through sudo, it installs into the folders of the user who called sudo, owned by that
# user.
#
#   bash scripts/build-and-install.sh
#
# Environment: BUILD_DIR (build folder, default build-release), JOBS (parallel
# compile jobs, default: all cores).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh build

build_dir="${BUILD_DIR:-build-release}"
jobs="${JOBS:-$(nproc)}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLARKSPIRE_BUILD_TESTS=OFF
cmake --build "$build_dir" --target Larkspire_VST3 Larkspire_VST -j "$jobs"

# Whose plug-in folders: the user who called sudo, or else whoever runs this.
user="$(id -un)"
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    user="$SUDO_USER"
fi
home="$(getent passwd "$user" | cut -d: -f6)"
if [ -z "$home" ]; then
    echo "$0: no home folder found for user '$user'" >&2
    exit 1
fi

# The copies are made as that user, so the folders and files are theirs. A build
# folder made through sudo in that user's own checkout is handed to them as well, so
# that their next build without sudo can write to it.
as_user=()
if [ "$user" != "$(id -un)" ]; then
    as_user=(runuser -u "$user" --)
    if [ "$(stat -c %U .)" = "$user" ]; then
        chown -R "$user": "$build_dir"
    fi
fi

artefacts="$(cd "$build_dir" && pwd)/plugin/Larkspire_artefacts/Release"
vst3_dir="$home/.vst3"
vst2_dir="$home/.vst"
"${as_user[@]}" mkdir -p "$vst3_dir" "$vst2_dir"
"${as_user[@]}" rm -rf "$vst3_dir/Larkspire.vst3"
"${as_user[@]}" cp -R "$artefacts/VST3/Larkspire.vst3" "$vst3_dir/"
"${as_user[@]}" cp "$artefacts/VST/Larkspire.so" "$vst2_dir/"
# The licences of the third-party code and fonts inside the modules go with them: inside
# the VST3 bundle, and beside the VST2 module.
"${as_user[@]}" mkdir -p "$vst3_dir/Larkspire.vst3/Contents/Resources"
"${as_user[@]}" cp THIRD-PARTY-NOTICES.txt "$vst3_dir/Larkspire.vst3/Contents/Resources/"
"${as_user[@]}" cp THIRD-PARTY-NOTICES.txt "$vst2_dir/Larkspire-THIRD-PARTY-NOTICES.txt"

echo "Installed the VST3 plug-in for $user: $vst3_dir/Larkspire.vst3"
echo "Installed the VST2 plug-in for $user: $vst2_dir/Larkspire.so"
echo "Third-party notices: $vst3_dir/Larkspire.vst3/Contents/Resources/THIRD-PARTY-NOTICES.txt and $vst2_dir/Larkspire-THIRD-PARTY-NOTICES.txt"
