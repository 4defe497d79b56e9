#!/usr/bin/env bash
# Installs what is missing and builds into build/.
#   scripts/build.sh           everything, the tests and benchmarks included
#   scripts/build.sh service   only the service, its WSDL and the driver
#                              simulator, with only the packages they need
set -euo pipefail
cd "$(dirname "$0")/.."
case "${1:-all}" in
  all)
    scripts/install-deps.sh all
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON \
      >/dev/null
    cmake --build build -j"$(nproc)"
    ;;
  service)
    scripts/install-deps.sh service
    # A tree that already builds the tests keeps them; a new one leaves them
    # out, since their packages are not installed.
    testing=()
    [ -f build/CMakeCache.txt ] || testing=(-DBUILD_TESTING=OFF)
    cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo "${testing[@]}" \
      >/dev/null
    cmake --build build -j"$(nproc)" --target Varnolt driver_simulator
    ;;
  *)
    echo "usage: $0 [all|service]" >&2
    exit 2
    ;;
esac
