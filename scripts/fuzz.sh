#!/usr/bin/env bash
# Builds the libFuzzer targets of tests/fuzz with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in their own build folder, then runs each one for a
# bounded time. Not part of the normal build or of CTest.
#
#   scripts/fuzz.sh                 # 60 s per target, build folder build-fuzz/
#   FUZZ_SECONDS=600 scripts/fuzz.sh
#
# Environment: FUZZ_SECONDS (per target, default 60), FUZZ_BUILD_DIR (default
# <repo>/build-fuzz), FUZZ_JOBS (build jobs, default 3). A crash, a leak, a time-out,
# an undefined-behaviour report or an exception escaping the code under test stops the
# run with a non-zero exit code and leaves the input that caused it in the build folder.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${FUZZ_JOBS:-3}"
targets=(layout_parse_fuzzer layout_drop_fuzzer)

cmake -S "$root" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DWITH_ASAN=ON -DLARKSPIRE_BUILD_FUZZERS=ON
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export ASAN_OPTIONS="detect_leaks=1"

for target in "${targets[@]}"; do
    corpus="$build/fuzz-corpus/$target"
    artifacts="$build/fuzz-artifacts/$target/"
    mkdir -p "$corpus" "$artifacts"
    echo "== $target for ${seconds} s"
    (cd "$build" && "$build/tests/fuzz/$target" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=16384 \
        -dict="$root/tests/fuzz/layout.dict" -artifact_prefix="$artifacts" \
        "$corpus" "$root/tests/fuzz/seeds")
done
echo "fuzzing finished without findings"
