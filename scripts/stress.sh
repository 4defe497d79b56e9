#!/usr/bin/env bash
# Builds everything and runs the stress command, which stops by itself after
# about two minutes: 1000 silent connections (each closed by the service
# after 60 s), clients that vanish, 100 MB requests and a flood on a printer
# whose driver never answers, with the service's threads, memory and
# descriptors meanwhile. Exits with 0 only when every expectation held.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
build/tests/stress
