#!/usr/bin/env bash
# The Windows VST3's editor under Wine. host_window_test.exe (the Windows build) loads the
# module, opens its editor in a host window on the session's virtual display and checks
# its size; this script photographs the editor there with ImageMagick (the program cannot
# start Linux programs from inside Wine) and compares the picture with the Linux editor's,
# which the Linux build's hosted_editor_window test took of the Linux VST3. It also checks
# that the editor made its preferences file where Windows keeps it: in the user's roaming
# application-data folder (of the session's Wine prefix).
#
#   hosted-editor.sh <host_window_test.exe> <screenshot folder> <Linux editor screenshot>
#
# Runs inside scripts/wine-session.sh. Under Wine 8 JUCE 7.0.5 paints the editor once
# and never again (DXGI's WaitForVBlank is not implemented), so the picture is the first
# paint, which is what is compared.
set -euo pipefail

program="$1"
shots="$2"
reference="$3"

# Largest differences allowed against the Linux picture, measured with ImageMagick's
# compare. The first paint (nothing hovered, so the readout is empty) is made of the same
# bitmaps, composed by the same JUCE software renderer on both platforms, and measured
# identical to the Linux one. The small allowance is for rounding in a blend, not more:
# a wrong size, a missing or misplaced image, a wrong knob frame or a blank window
# changes far more pixels than that.
rmse_allowed=0.002          # RMS difference over all pixels, 0 to 1
changed_share_allowed=0.001 # share of pixels that differ by more than 10 %

if [ -z "${LARKSPIRE_WINE_SESSION:-}" ]; then
    echo "$0: run inside scripts/wine-session.sh" >&2
    exit 2
fi

work="$shots/wine-handshake"
rm -rf "$work"
mkdir -p "$work"
picture="$shots/hosted-vst3-wine.png"
rm -f "$picture"
preferences="$WINEPREFIX/drive_c/users/$(id -un)/AppData/Roaming/Corvane/Larkspire_pref.json"
rm -f "$preferences"

wine "$program" --photographer "Z:$work" >"$work/program.log" 2>&1 &
pid=$!

# The program writes the editor's screen area once the editor has shown.
for _ in $(seq 1 900); do
    if [ -s "$work/editor-area.txt" ] || ! kill -0 "$pid" 2>/dev/null; then
        break
    fi
    sleep 0.1
done

status=0
if [ -s "$work/editor-area.txt" ]; then
    read -r x y width height < <(tr -d "\r" <"$work/editor-area.txt")
    echo "editor on screen at ${x},${y}, ${width}x${height}"
    if ! import -window root -crop "${width}x${height}+${x}+${y}" +repage "$picture"; then
        echo "[ FAIL ] the screenshot could not be taken"
        status=1
    fi
    touch "$work/screenshot-taken"
else
    echo "[ FAIL ] the program never showed the editor"
    status=1
fi

wait "$pid" || status=1
cat "$work/program.log"
if [ ! -f "$preferences" ]; then
    echo "[ FAIL ] the editor made no preferences file at $preferences"
    status=1
fi
[ "$status" -eq 0 ] || exit "$status"

if [ ! -f "$reference" ]; then
    echo "[ FAIL ] no Linux editor screenshot at $reference (the Linux tests take it; scripts/test.sh runs them first)"
    exit 1
fi

# compare prints its metric on standard error and exits 1 when the pictures differ at all.
rmse="$(compare -metric RMSE "$picture" "$reference" null: 2>&1 | sed -n 's/.*(\(.*\)).*/\1/p' || true)"
changed="$(compare -metric AE -fuzz 10% "$picture" "$reference" "$shots/hosted-vst3-wine-difference.png" 2>&1 || true)"
pixels=$((width * height))
echo "against the Linux editor: RMS difference $rmse, $changed of $pixels pixels differ by more than 10 %"

awk -v rmse="$rmse" -v changed="$changed" -v pixels="$pixels" \
    -v rmse_allowed="$rmse_allowed" -v share_allowed="$changed_share_allowed" 'BEGIN {
        if (rmse == "" || changed !~ /^[0-9.e+]+$/) { print "[ FAIL ] the pictures could not be compared"; exit 1 }
        if (rmse + 0 > rmse_allowed + 0) { print "[ FAIL ] the first paint differs from the Linux editor (RMS " rmse " > " rmse_allowed ")"; exit 1 }
        if (changed / pixels > share_allowed + 0) { print "[ FAIL ] too many pixels differ from the Linux editor (" changed / pixels " > " share_allowed ")"; exit 1 }
        print "first paint matches the Linux editor"
    }'
