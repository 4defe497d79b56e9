#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and tests them under
# Wine:
#  1. the platform contract tests, cross-built into build-windows/ and run
#     there by CTest as .exe files under Wine (the presets "windows");
#  2. the service-level suite, built for this machine into build-wine/, with
#     every test that starts the service starting Varnolt.exe under Wine and
#     expecting the texts of a Windows service; the driver simulator is the
#     Linux one, since both sides meet only through files and loopback (the
#     presets "wine"). Its installer tests install
#     build-windows/Varnolt-VERSION.msi into the prefix with msiexec and
#     drive the installed service with sc and net.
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
# run. Now and then a Wine process fails to start at all, ending in a few
# milliseconds with no output; the test presets run a case that fails once
# more, so that only a failure that repeats fails the run.
jobs="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
test_jobs="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
status=0
ctest --preset windows -j"$test_jobs" || status=1

cmake --preset wine >/dev/null
cmake --build --preset wine -j"$jobs"
# The npm SOAP client of the client tests, as scripts/test.sh installs it
# for build/.
scripts/install-npm-clients.sh build-wine
ctest --preset wine -j"$test_jobs" || status=1
exit "$status"
