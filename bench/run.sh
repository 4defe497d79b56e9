#!/usr/bin/env bash
# Builds the service and the benchmark, then runs the benchmark: the report
# on standard output and as markdown in build/bench/results.md. Arguments go
# to varnolt_bench (--quick, --only PART, --out FILE; --help lists them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh >&2  # the report alone goes to standard output
exec build/bench/varnolt_bench "$@"
