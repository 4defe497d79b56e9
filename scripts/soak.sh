#!/usr/bin/env bash
# Builds everything and runs the full-size soak: PRINTERS printers played by
# the driver simulator, CLIENTS concurrent clients on each, every client
# sending RECEIPTS receipts one after another (default 8 8 200). Prints the
# receipts sent, received, lost and mixed up; exits with 0 only when none
# was lost or mixed up.
#   scripts/soak.sh [PRINTERS CLIENTS RECEIPTS]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/tests/soak "$@"
