#!/usr/bin/env bash
# Builds everything with sanitizers into a directory of its own and runs the
# whole test suite there, the service and the driver simulator included:
#   scripts/sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer,
#                                 in build-asan/
#   scripts/sanitize.sh thread    ThreadSanitizer, in build-tsan/
# A finding ends the process that made it and is written to
# <build dir>/sanitizer-reports/; any report there fails the run, even when
# no test noticed, and is shown.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  address) dir=build-asan sanitizers=address,undefined ;;
  thread) dir=build-tsan sanitizers=thread ;;
  *)
    echo "usage: $0 address|thread" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOLT_SANITIZE="$sanitizers" >/dev/null
cmake --build "$dir" -j"$(nproc)"
scripts/install-npm-clients.sh "$dir"

reports="$PWD/$dir/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
found="halt_on_error=1:exitcode=66"
export ASAN_OPTIONS="$found:log_path=$reports/asan:detect_leaks=1:suppressions=$PWD/scripts/asan-suppressions.txt"
export UBSAN_OPTIONS="$found:log_path=$reports/ubsan:print_stacktrace=1"
export TSAN_OPTIONS="$found:log_path=$reports/tsan:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"

status=0
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" || status=$?
if [ -n "$(ls -A "$reports")" ]; then
  cat "$reports"/*
  echo "sanitize: $sanitizers found the problems above" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "sanitize: $sanitizers, no findings"
exit "$status"
