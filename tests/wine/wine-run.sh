#!/usr/bin/env bash
# CTest's runner for the Windows test programs (CMAKE_CROSSCOMPILING_EMULATOR of the
# Windows build): runs one program under Wine inside the session of scripts/wine-session.sh,
# which provides the virtual display, the private Wine prefix and the running Wine server.
set -euo pipefail
if [ -z "${LARKSPIRE_WINE_SESSION:-}" ]; then
    echo "$0: run the Windows tests inside a Wine session:" >&2
    echo "    bash scripts/wine-session.sh ctest --test-dir <Windows build folder>" >&2
    exit 2
fi
exec wine "$@"
