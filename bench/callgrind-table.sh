#!/usr/bin/env bash
# Prints the table of instructions per stereo frame through the built VST3 under
# callgrind (48 kHz, stereo noise, Mind 100): blocks of 32, 64, 128 and 512 samples,
# 3 voices and 1 voice, each over the same 102400 frames (see bench/HostedProfile.cpp).
# Needs valgrind and a build folder with hosted_profile and the VST3 module built:
#
#   cmake --build build -j 4 --target hosted_profile
#   bash bench/callgrind-table.sh [build folder, default build] [parallel runs, default 4]
#
# Each figure is callgrind's collected count over HostedBlock::render divided by the
# frames, with one decimal; the runs are deterministic, so a figure moves only when the
# code (or the compiler) does. Below the table, the cost each block carries whatever its
# length: with per-frame cost c(n) = a + F / n at n-sample blocks, F follows from the
# figures at 32 and 512 samples as (c(32) - c(512)) / (1/32 - 1/512).
set -euo pipefail

build="${1:-build}"
jobs="${2:-4}"
program="$(cd "$build" && pwd)/bench/hosted_profile"
frames=102400
sizes=(32 64 128 512)
voice_counts=(3 1)

if [[ ! -x "$program" ]]; then
    echo "no $program: build the target hosted_profile first" >&2
    exit 1
fi
command -v valgrind > /dev/null || { echo "valgrind is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One callgrind run per block size and voice count; each writes the collected count to a file.
for voices in "${voice_counts[@]}"; do
    for size in "${sizes[@]}"; do
        echo "$voices $size"
    done
done | xargs -P "$jobs" -L 1 bash -c '
    voices=$1 size=$2
    blocks=$(( '"$frames"' / size ))
    valgrind --tool=callgrind --toggle-collect="HostedBlock::render*" \
        --callgrind-out-file="'"$work"'/callgrind.$voices.$size" \
        "'"$program"'" 48000 "$blocks" "$voices" "block=$size" 2> "'"$work"'/log.$voices.$size" > /dev/null
    sed -n "s/.*Collected : \([0-9]*\).*/\1/p" "'"$work"'/log.$voices.$size" > "'"$work"'/count.$voices.$size"
' _

header="| block |"
rule="|---|"
for size in "${sizes[@]}"; do
    header+=" $size |"
    rule+="---|"
done
echo "$header"
echo "$rule"
for voices in "${voice_counts[@]}"; do
    row="| $voices voice$([[ $voices == 1 ]] || echo s) |"
    for size in "${sizes[@]}"; do
        count="$(cat "$work/count.$voices.$size")"
        if [[ -z "$count" ]]; then
            echo "callgrind gave no count for $voices voices at $size samples:" >&2
            cat "$work/log.$voices.$size" >&2
            exit 1
        fi
        row+=" $(awk -v c="$count" -v f="$frames" 'BEGIN { printf "%.1f", c / f }') |"
    done
    echo "$row"
done
echo
for voices in "${voice_counts[@]}"; do
    awk -v small="$(cat "$work/count.$voices.32")" -v large="$(cat "$work/count.$voices.512")" -v f="$frames" -v v="$voices" \
        'BEGIN { printf "fixed cost per block, %d voice%s: %.0f instructions\n", v, v == 1 ? "" : "s", (small / f - large / f) / (1 / 32 - 1 / 512) }'
done
