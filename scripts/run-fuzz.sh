#!/usr/bin/env bash
# Builds the libFuzzer targets (oxa-foundation/fuzz) with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer in their own build folder (./build-fuzz, or
# $OXA_FUZZ_BUILD_DIR), then runs each for the given time, as many at once as
# there are cores.
#
#   scripts/run-fuzz.sh [seconds per target, default 30] [target names...]
#
# Each target starts from its seed corpus (oxa-foundation/fuzz/corpus/<name>/)
# and what it found before in <build>/fuzz-corpus/<name>/, where new inputs are
# kept. A crash, a failed check, a leak or an input slower than 10 s is a
# finding: its input is written to <build>/fuzz-findings/ and the script fails.
# Logs: <build>/fuzz-logs/<name>.log. Reproduce a finding with
#   <build>/oxa-foundation/fuzz/<name> <input file>
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
if [ $# -gt 0 ]; then shift; fi
build=${OXA_FUZZ_BUILD_DIR:-$top/build-fuzz}
sources=$top/oxa-foundation/fuzz
started=$SECONDS

"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$build" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DOXA_FUZZ=ON -DOXA_WERROR=ON \
      >/dev/null
cmake --build "$build" -j "$(nproc)" >"$build/fuzz-build.log" 2>&1 || {
    tail -n 50 "$build/fuzz-build.log"
    exit 1
}
echo "fuzz: targets built in $((SECONDS - started)) s"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for source in "$sources"/*_fuzz.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

logs=$build/fuzz-logs
findings=$build/fuzz-findings
rm -rf "$logs"
mkdir -p "$logs" "$findings"
# The ODBC driver's own leaks (see cmake/lsan.supp) are not findings.
export LSAN_OPTIONS="suppressions=$top/cmake/lsan.supp:print_suppressions=0"

run_target() {
    local name=$1
    local corpus=$build/fuzz-corpus/$name
    local options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
                   -artifact_prefix="$findings/$name-")
    mkdir -p "$corpus"
    if [ -f "$sources/$name.dict" ]; then
        options+=(-dict="$sources/$name.dict")
    fi
    if "$build/oxa-foundation/fuzz/$name" "${options[@]}" "$corpus" "$sources/corpus/$name" \
           >"$logs/$name.log" 2>&1; then
        echo passed >"$logs/$name.status"
    else
        echo failed >"$logs/$name.status"
    fi
}

fuzzing=$SECONDS
for name in "${targets[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$(nproc)" ]; do
        wait -n || true
    done
    run_target "$name" &
done
wait

passed=0
failed=0
for name in "${targets[@]}"; do
    log=$logs/$name.log
    # A target that stopped on its first input printed neither figure.
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1 || true)
    coverage=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2 || true)
    if [ "$(cat "$logs/$name.status" 2>/dev/null)" = passed ]; then
        passed=$((passed + 1))
        echo "fuzz: $name: ${runs:-?} runs in ${seconds} s, coverage ${coverage:-?}, no finding"
    else
        failed=$((failed + 1))
        echo "fuzz: $name: FINDING (log $log)"
        tail -n 40 "$log"
    fi
done
echo "fuzz: targets ran $((SECONDS - fuzzing)) s; the whole step took $((SECONDS - started)) s"
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
