#!/usr/bin/env bash
# Builds everything with sanitizers into a tree of its own and runs the whole
# test suite there, the service and the driver simulator included:
#   scripts/sanitize.sh address   AddressSanitizer and UndefinedBehaviorSanitizer,
#                                 in build-asan/ (the preset "asan")
#   scripts/sanitize.sh thread    ThreadSanitizer, in build-tsan/ (the preset
#                                 "tsan")
# The tree's tests carry the sanitizers' options: a finding ends the process
# that made it and is written to <tree>/sanitizer-reports/, and the test
# sanitizer_reports, run after all others, shows any report there and fails,
# even when no test noticed. So `ctest --preset asan` (or
# `ctest --test-dir build-asan`) alone gives the same verdict.
# With VARNOLT_DEPS_INSTALLED set it installs nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  address) preset=asan ;;
  thread) preset=tsan ;;
  *)
    echo "usage: $0 address|thread" >&2
    exit 2
    ;;
esac

[ -n "${VARNOLT_DEPS_INSTALLED:-}" ] || scripts/install-deps.sh all
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
scripts/install-npm-clients.sh "build-$preset"
ctest --preset "$preset" -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
echo "sanitize: $1, no findings"
