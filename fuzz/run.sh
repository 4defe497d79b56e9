#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (the preset "fuzz"), installing
# what is missing unless VARNOLT_DEPS_INSTALLED is set, and runs each for SECONDS
# (default 60) on its seed corpus fuzz/corpus/<target>; the inputs it adds
# are kept in build-fuzz/corpus/<target> for the next run.
#   fuzz/run.sh [SECONDS] [TARGET...]     TARGET: config, text, journal, request
# A crash fails the run and leaves its input in build-fuzz/crashes/. Mend
# the fault, then add the input to the seed corpus and a unit test of it.
# By hand, after a build:
#   build-fuzz/fuzz/request_fuzzer build-fuzz/corpus/request fuzz/corpus/request
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(config text journal request)

[ -n "${VARNOLT_DEPS_INSTALLED:-}" ] || scripts/install-deps.sh all
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
  --target "${targets[@]/%/_fuzzer}"

root="$PWD/build-fuzz"
mkdir -p "$root/crashes"
export ASAN_OPTIONS="suppressions=$PWD/scripts/asan-suppressions.txt"
status=0
for target in "${targets[@]}"; do
  corpus="$root/corpus/$target"
  log="$root/$target.log"
  mkdir -p "$corpus"
  # Absolute paths throughout: a target may change its current directory
  # while an input runs, and a crash is written at that moment.
  if "$root/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=30 \
    -max_len=16384 -print_final_stats=1 \
    -artifact_prefix="$root/crashes/$target-" \
    "$corpus" "$PWD/fuzz/corpus/$target" >"$log" 2>&1; then
    outcome="no crash"
  else
    outcome="FAILED, see $log and $root/crashes/"
    status=1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  took=$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log")
  units=$(find "$corpus" -type f | wc -l)
  echo "fuzz: $target: ${runs:-?} executions in ${took:-?} s," \
    "$units inputs in its corpus, $outcome"
done
exit "$status"
