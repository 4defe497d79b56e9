#!/usr/bin/env bash
# Installs what is missing, once, builds, and runs every test: the suite,
# the suite again under AddressSanitizer with UndefinedBehaviorSanitizer and
# under ThreadSanitizer (scripts/sanitize.sh), then each fuzz target
# (fuzz/run.sh) for FUZZ_SECONDS seconds: 60 when CI=true, else 10, and
# last the Windows build's tests under Wine (scripts/test-windows.sh).
#   scripts/test.sh                                   all of that
#   scripts/test.sh soak [PRINTERS CLIENTS RECEIPTS]  the full-size soak
#   scripts/test.sh stress                            the stress run
# The soak has PRINTERS printers played by the driver simulator, CLIENTS
# concurrent clients on each, every client sending RECEIPTS receipts one
# after another (default 8 8 200), and prints the receipts sent, received,
# lost and mixed up; it passes only when none was lost or mixed up. The
# stress run stops by itself after about two minutes: 1000 silent
# connections (each closed by the service after 60 s), clients that vanish,
# 100 MB requests and a flood on a printer whose driver never answers, with
# the service's threads, memory and descriptors meanwhile; it passes only
# when every expectation held.
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-}" in
  soak | stress)
    scripts/build.sh
    program="build/tests/$1"
    shift
    exec "$program" "$@"
    ;;
  "") ;;
  *)
    echo "usage: $0 [soak [PRINTERS CLIENTS RECEIPTS] | stress]" >&2
    exit 2
    ;;
esac

# Everything the steps below need, so that none of them installs again.
scripts/install-deps.sh windows
export VARNOLT_DEPS_INSTALLED=1
scripts/build.sh
scripts/install-npm-clients.sh build
ctest --preset build -j"${CTEST_PARALLEL_LEVEL:-$(nproc)}"
scripts/sanitize.sh address
scripts/sanitize.sh thread
default_seconds=10
[ "${CI:-}" = true ] && default_seconds=60
fuzz/run.sh "${FUZZ_SECONDS:-$default_seconds}"
scripts/test-windows.sh
