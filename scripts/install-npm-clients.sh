#!/usr/bin/env bash
# Installs the npm packages that the tests use (the SOAP client that calls
# the service, the TypeScript compiler that checks the browser library's
# declarations) into BUILD_DIR/npm/node_modules, at the versions and hashes
# of the committed lock file; does nothing when they are there already.
#   scripts/install-npm-clients.sh [BUILD_DIR]    BUILD_DIR defaults to build
set -euo pipefail
cd "$(dirname "$0")/.."
target="${1:-build}/npm"
source=tests/exchange/npm
mkdir -p "$target"
if cmp -s "$source/package-lock.json" "$target/package-lock.json" &&
    [ -d "$target/node_modules" ]; then
  exit 0
fi
cp "$source/package.json" "$source/package-lock.json" "$target/"
npm ci --prefix "$target" --no-audit --no-fund --loglevel=error
