#!/usr/bin/env bash
# package_step: the package step of scripts/install-deps.sh on this machine's own apt.
#
# Builds two tiny packages on the spot with dpkg-deb and puts them through the script's
# own apt-get function (apt_get_with_progress, sourced from the script, not a copy):
#   - one whose package scripts print to standard output under `set -e`, as many Debian
#     packages' scripts do (fontconfig's, for one): it must install and purge, with the
#     progress line finished by "done". With standard output closed for dpkg and its
#     scripts, the first echo fails and so does the package step.
#   - one whose set-up script fails on purpose: the function must fail, name the failing
#     script with its message, say to run dpkg --configure -a, and name its log.
# Neither needs the network or the package lists. Whatever happens, both are purged
# again with dpkg at the end, so nothing stays installed or half-configured.
#
# Needs root or passwordless sudo; without them it says why and exits 77, which CTest
# reports as skipped.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

skip() {
    echo "skipped: $*"
    exit 77
}
command -v apt-get >/dev/null 2>&1 && command -v dpkg-deb >/dev/null 2>&1 ||
    skip "apt-get and dpkg-deb are missing: this is not a Debian system"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || skip "installing a package needs root, and sudo is not installed"
    sudo -n true 2>/dev/null || skip "installing a package needs root or passwordless sudo"
    as_root=(sudo -n)
fi

# shellcheck source=scripts/install-deps.sh
source "$root/scripts/install-deps.sh"
# A test run waits less long than a user's install for another package manager's lock.
apt_lock_timeout=120

failures=0
fail() {
    echo "FAILED: $*"
    failures=$((failures + 1))
}

# Unique names, so that runs on the same machine never meet.
work="$(mktemp -d "${TMPDIR:-/tmp}/larkspire-package-step.XXXXXX")"
chmod 755 "$work" # apt reads local .deb files as its unprivileged user _apt
suffix="$(date +%s)-$$"
printing="larkspire-check-printing-$suffix"
failing="larkspire-check-failing-$suffix"

status_of() { dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || echo not-installed; }
# Purges what a failed step left behind with dpkg itself, whose output stays open.
purge_leftover() {
    if [ "$(status_of "$1")" != not-installed ]; then
        "${as_root[@]}" dpkg --purge --force-remove-reinstreq "$1" >/dev/null 2>&1 || true
    fi
    if [ "$(status_of "$1")" != not-installed ]; then
        echo "FAILED: could not purge $1; remove it with dpkg --purge $1"
        return 1
    fi
}
cleanup() {
    purge_leftover "$printing" || true
    purge_leftover "$failing" || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# make_package NAME POSTINST-BODY: a package with no files and no dependencies whose
# postinst and postrm are /bin/sh scripts under set -e.
make_package() {
    local name="$1" body="$2" folder="$work/$1"
    mkdir -p "$folder/DEBIAN"
    cat >"$folder/DEBIAN/control" <<CONTROL
Package: $name
Version: 1.0
Architecture: all
Maintainer: Larkspire tests <tests@localhost>
Description: package made by Larkspire's package step test
CONTROL
    printf '#!/bin/sh\nset -e\n%s\n' "$body" >"$folder/DEBIAN/postinst"
    printf '#!/bin/sh\nset -e\necho "%s: postrm $1"\n' "$name" >"$folder/DEBIAN/postrm"
    chmod 755 "$folder/DEBIAN/postinst" "$folder/DEBIAN/postrm"
    dpkg-deb --root-owner-group -b "$folder" "$work/$name.deb" >/dev/null
}

# The package whose scripts print: installed and purged through the function.
make_package "$printing" "echo \"$printing: configured\"; printf '%s\\n' \"and printed again\""
if output="$(apt_get_with_progress install "$work/$printing.deb" 2>&1)"; then
    [ "$(status_of "$printing")" = installed ] || fail "apt-get succeeded, yet $printing is $(status_of "$printing")"
    [[ "$output" == *"Unpacking and setting up:"*" done"* ]] ||
        fail "no finished progress line for the install; the function printed:"$'\n'"$output"
else
    fail "installing a package whose scripts print failed; the function printed:"$'\n'"$output"
fi
if output="$(apt_get_with_progress purge "$printing" 2>&1)"; then
    [ "$(status_of "$printing")" = not-installed ] || fail "apt-get purge succeeded, yet $printing is $(status_of "$printing")"
else
    fail "purging a package whose scripts print failed; the function printed:"$'\n'"$output"
fi

purge_leftover "$printing" # so that a failure above cannot spill into what follows

# The package whose set-up fails: the function's report names the cause and the remedy.
make_package "$failing" "echo \"$failing: failing on purpose\" >&2; exit 1"
if output="$(apt_get_with_progress install "$work/$failing.deb" 2>&1)"; then
    fail "installing a package whose postinst fails succeeded"
else
    for expected in "$failing: failing on purpose" \
        "dpkg: error processing package $failing (--configure):" \
        "dpkg --configure -a" \
        "apt-get's whole output: ${TMPDIR:-/tmp}/larkspire-apt-get."; do
        [[ "$output" == *"$expected"* ]] ||
            fail "the failure report lacks \"$expected\"; the function printed:"$'\n'"$output"
    done
    log="$(sed -n "s/^apt-get's whole output: //p" <<<"$output")"
    [ -n "$log" ] && [ -f "$log" ] || fail "the log the failure report names is missing: '$log'"
    rm -f "$log"
fi

if [ "$failures" -ne 0 ]; then
    echo "package step: $failures failed"
    exit 1
fi
echo "package step: a package whose scripts print installed and purged; a failing one reported"
