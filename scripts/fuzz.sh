#!/usr/bin/env bash
# Builds the fuzz targets (clang and libFuzzer, the "fuzz" preset) and runs each for a bounded
# time, printing the executions of each.
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]   (targets: fuzz/targets/*.cpp)
# Inputs found on the way are kept in build/fuzz/corpus/<target>; the committed seeds in
# fuzz/corpus/ are only read. An input that breaks a target is written to
# build/fuzz/findings/<target>/ and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
    for source in fuzz/targets/*.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

scripts/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"

status=0
for target in "${targets[@]}"; do
    work=build/fuzz/corpus/$target
    findings=build/fuzz/findings/$target
    log=build/fuzz/$target.log
    mkdir -p "$work" "$findings"
    result=clean
    if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len=8192 \
        -artifact_prefix="$findings/" -print_final_stats=1 "$work" "fuzz/corpus/$target" \
        >"$log" 2>&1; then
        result="FOUND a failure: see $log and $findings/"
        status=1
    fi
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    printf '%-18s %10s executions in %ss, %s\n' "$target" "${executions:-?}" "$seconds" "$result"
done
exit $status
