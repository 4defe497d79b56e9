#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the suite, the
# suite again under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer (scripts/sanitize.sh), then each fuzz target
# (fuzz/run.sh) for FUZZ_SECONDS seconds: 60 when CI=true, else 10, and
# last the Windows build's tests under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/install-npm-clients.sh build
ctest --test-dir build --output-on-failure -j"$(nproc)"
scripts/sanitize.sh address
scripts/sanitize.sh thread
default_seconds=10
[ "${CI:-}" = true ] && default_seconds=60
fuzz/run.sh "${FUZZ_SECONDS:-$default_seconds}"
scripts/test-windows.sh
