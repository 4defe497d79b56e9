#!/usr/bin/env bash
# Serves the demo web page (web/) on its own port, so that it runs on another
# origin than the service, until it is stopped.
# Usage: scripts/serve-demo-page.sh [PAGE_PORT] [SERVICE_PORT]
set -euo pipefail
cd "$(dirname "$0")/.."
page_port="${1:-8081}"
service_port="${2:-8080}"
echo "Demo page: http://127.0.0.1:${page_port}/index.html?service=http://127.0.0.1:${service_port}/"
# Unbuffered, so that a caller reading its output sees the ready line.
exec python3 -u -m http.server "$page_port" --bind 127.0.0.1 --directory web
