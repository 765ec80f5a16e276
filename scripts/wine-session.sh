#!/usr/bin/env bash
# Runs a command inside one Wine session: one virtual X display (Xvfb) and one Wine
# server on a private Wine prefix, shared by every Wine program the command starts, so
# each program costs only its own start (about a second) and no prefix or server set-up.
# The server is started inside the display's session and ended with `wineserver -k`
# when the command ends: a server started without a display and joined later by a
# program that opens windows crashes.
#
#   bash scripts/wine-session.sh ctest --test-dir build-windows --output-on-failure
#
# Environment: WINEPREFIX (default build-windows/wine-prefix; made on first use, which
# takes about 15 s), WINEDEBUG (default -all: Wine's own diagnostics off).
# Wine's menu and file-association integration (winemenubuilder) is off, and Mesa's
# shader cache lies in the prefix (MESA_SHADER_CACHE_DIR), so nothing lands in the
# user's home folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

if [ "$#" -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi
for program in xvfb-run wine wineserver wineboot; do
    if ! command -v "$program" >/dev/null 2>&1; then
        echo "$0: $program is missing (bash scripts/install-deps.sh windows-test installs it)" >&2
        exit 1
    fi
done

export WINEPREFIX="${WINEPREFIX:-$root/build-windows/wine-prefix}"
# Mesa keeps the shaders it compiles for Wine's Direct3D (and for the display) in a
# cache in the home folder of the user's account, whatever HOME says: it stays with
# the prefix instead.
export MESA_SHADER_CACHE_DIR="${MESA_SHADER_CACHE_DIR:-$WINEPREFIX/mesa-shader-cache}"

# First pass: start the display and run this script again inside it.
if [ -z "${LARKSPIRE_WINE_DISPLAY_UP:-}" ]; then
    export LARKSPIRE_WINE_DISPLAY_UP=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

export WINEARCH=win64
export WINEDEBUG="${WINEDEBUG:--all}"
# No Mono or Gecko installer prompts, and no menu entries, file associations or icons in
# the user's home (winemenubuilder would leave ~/.config/menus and ~/.local/share/
# applications, mime and desktop-directories behind).
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
mkdir -p "$WINEPREFIX"

wineserver -p
trap 'wineserver -k 2>/dev/null || true; wineserver -w 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
    # While it fills a new prefix, Wine reports programs it starts before their folders
    # exist ("could not open working directory") and the 32-bit rundll32.exe that a
    # 64-bit-only Wine lacks (c0000135): harmless, so they go to a log file.
    log="$WINEPREFIX/wineboot.log"
    echo "Making the Wine prefix $WINEPREFIX (Wine's messages: $log)"
    if ! wineboot -i >"$log" 2>&1; then
        cat "$log" >&2
        echo "$0: wineboot could not make the Wine prefix $WINEPREFIX" >&2
        exit 1
    fi
else
    wineboot -i
fi
# Windows that Wine's X11 driver hands to a window manager wait up to 2 s each for the
# manager to withdraw them when they close; a virtual display has no window manager, so
# the windows are left unmanaged.
if ! grep -qs '"Managed"="N"' "$WINEPREFIX/user.reg"; then
    wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
fi

export LARKSPIRE_WINE_SESSION=1
"$@"
