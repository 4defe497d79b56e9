#!/usr/bin/env bash
# Builds the service and runs it against the driver simulator with two demo
# printers (COM ports 1 and 2, working directories under build/demo/), and
# serves the demo web page on PORT + 1, until Ctrl-C stops them all.
#   scripts/demo.sh [PORT]    PORT defaults to 8080
set -euo pipefail
cd "$(dirname "$0")/.."
port="${1:-8080}"

scripts/build.sh service
root="$PWD/build/demo"
mkdir -p "$root/com1" "$root/com2"
# The working directories hold every receipt and the driver's password: for
# this user alone, as the service asks of them at its start.
chmod 0700 "$root/com1" "$root/com2"
cat >"$root/Varnolt.exe.config" <<CONFIG
<?xml version="1.0" encoding="utf-8"?>
<configuration>
  <Varnolt>
    <ServerPort value="$port"/>
    <Vesk1Configs>
      <Config vesk1Password="demo" vesk1WaitTimeout="10000" comPort="1" workingDir="$root/com1"/>
      <Config vesk1Password="demo" vesk1WaitTimeout="10000" comPort="2" workingDir="$root/com2"/>
    </Vesk1Configs>
  </Varnolt>
</configuration>
CONFIG

pids=()
stop() {
  trap - INT TERM EXIT
  [ ${#pids[@]} -gt 0 ] && kill "${pids[@]}" 2>/dev/null || true
  wait 2>/dev/null || true
}
trap stop INT TERM EXIT

# Starts a program with its output on a pipe, shows the output, and returns
# once READY has appeared; fails when the program ends or 30 s pass first.
start() {
  local name="$1" ready="$2"
  shift 2
  local pipe="$root/$name.pipe" fd line
  rm -f "$pipe"
  mkfifo "$pipe"
  "$@" >"$pipe" 2>&1 &
  pids+=($!)
  exec {fd}<"$pipe"
  rm -f "$pipe"
  while IFS= read -r -t 30 -u "$fd" line; do
    echo "[$name] $line"
    if [[ $line == *"$ready"* ]]; then
      # From now on its lines are shown as they come.
      sed -u "s/^/[$name] /" <&"$fd" &
      pids+=($!)
      return 0
    fi
  done
  echo "demo: $name did not start" >&2
  exit 1
}

start simulator "Driver simulator ready" \
  build/tools/driver_simulator/driver_simulator \
  --link "$root/com1:1" --link "$root/com2:2" --journal "$root/journal.txt"
start service "Socket connection successful" \
  bash -c 'cd "$1" && exec "$2"' service "$root" "$PWD/build/Varnolt"
page_port=$((port + 1))
start page "Serving HTTP" scripts/serve-demo-page.sh "$page_port" "$port"

cat <<HELP

The service listens on port $port; the simulator echoes every receipt.
Call it from another terminal, for example:

  curl -s -H 'Content-Type: text/xml; charset=utf-8' --data-binary \\
    '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:ns="urn:Varnolt"><SOAP-ENV:Body><ns:print><ticket>Hello\\nworld</ticket><printer>1</printer></ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>' \\
    http://127.0.0.1:$port/

or open the demo page in a browser, served from another origin:

  http://127.0.0.1:$page_port/index.html?service=http://127.0.0.1:$port/

The WSDLs for SOAP clients are build/Varnolt.wsdl (SOAP encoding) and
build/Varnolt-literal.wsdl (literal, for Java and .NET). Ctrl-C stops the demo.
HELP
wait
