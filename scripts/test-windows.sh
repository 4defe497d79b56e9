#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and tests them under
# Wine:
#  1. the platform contract tests, cross-built into build-windows/ and run
#     there by CTest as .exe files under Wine;
#  2. the service-level suite, built for this machine into build-wine/, with
#     every test that starts the service starting Varnolt.exe under Wine and
#     expecting the texts of a Windows service; the driver simulator is the
#     Linux one, since both sides meet only through files and loopback. Its
#     installer tests install build-windows/Varnolt-VERSION.msi into the
#     prefix with msiexec and drive the installed service with sc and net.
# Tests that cannot hold under Wine are skipped and say why.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build-windows.sh

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
export WINEPREFIX="$PWD/build-windows/wine-prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
# One Wine server for the whole run, ended with it. Wine's first start
# creates the prefix, and its background services keep the standard error
# of the Wine process that started them for a few seconds: a test reading a
# child's output to its end would wait for them. So the first start is a
# warm-up of its own with its output thrown away.
"$wineserver" -p
trap '"$wineserver" -k || true' EXIT
"$wine" wineboot >/dev/null 2>&1

# Both parts run, whatever the first one's outcome; either failing fails the
# run.
status=0
# Now and then a Wine process fails to start at all, ending in a few
# milliseconds with no output; a case that fails is run once more, so that
# only a failure that repeats fails the run.
ctest --test-dir build-windows --no-tests=error --output-on-failure \
  --repeat until-pass:2 -j"$(nproc)" || status=1

cmake -S . -B build-wine -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVARNOLT_SERVICE_ON_WINDOWS=ON -DVARNOLT_WINDOWS_BUILD_DIR="$PWD/build-windows" \
  "-DVARNOLT_SERVICE_COMMAND=$wine;$PWD/build-windows/Varnolt.exe" >/dev/null
cmake --build build-wine -j"$(nproc)"
ctest --test-dir build-wine --no-tests=error --output-on-failure -j"$(nproc)" || status=1
exit "$status"
