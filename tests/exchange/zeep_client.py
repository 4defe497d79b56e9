#!/usr/bin/env python3
"""Calls the service through python3-zeep, a SOAP client that builds its
calls from the WSDL shipped beside the service binary, with the driver
simulator answering.

usage: zeep_client.py SERVICE_COMMAND SIMULATOR_COMMAND WSDL [windows]
"windows" when the service is the Windows build, run under Wine, which is
given its working directory on the Z: drive that maps the local root.
Exits 0 when every call gives the expected result.
"""

import os
import socket
import subprocess
import sys
import tempfile
import threading

import zeep

LIMIT_SECONDS = 10


class Lines:
    """Collects a child's stream as it arrives; waits are bounded."""

    def __init__(self, stream):
        self._text = ""
        self._closed = False
        self._changed = threading.Condition()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for chunk in iter(lambda: stream.read1(4096), b""):
            with self._changed:
                self._text += chunk.decode("latin-1")
                self._changed.notify_all()
        with self._changed:
            self._closed = True
            self._changed.notify_all()

    def wait_for(self, text):
        with self._changed:
            self._changed.wait_for(
                lambda: text in self._text or self._closed, LIMIT_SECONDS)
            if text not in self._text:
                raise RuntimeError(f"no {text!r} in {self._text!r}")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def write_config(directory, port, working_dir):
    with open(os.path.join(directory, "Varnolt.exe.config"), "w") as config:
        config.write(
            '<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n'
            f'  <Varnolt>\n    <ServerPort value="{port}"/>\n'
            '    <Vesk1Configs>\n'
            '      <Config vesk1Password="secret" vesk1WaitTimeout="10000"'
            f' comPort="1" workingDir="{working_dir}"/>\n'
            '    </Vesk1Configs>\n  </Varnolt>\n</configuration>\n')


def check(what, got, expected):
    if got != expected:
        raise AssertionError(f"{what}: got {got!r}, expected {expected!r}")
    print(f"{what}: {got!r}")


# The commands are CMake lists: a launcher and its arguments may come before
# the binary.
def main(service_command, simulator_command, wsdl, system="local"):
    children = []
    try:
        with tempfile.TemporaryDirectory() as root:
            # Not "com1": that names a serial port on Windows.
            working_dir = os.path.join(root, "printer1")
            os.mkdir(working_dir)
            port = free_port()
            service_dir = working_dir
            if system == "windows":
                service_dir = "Z:" + working_dir.replace("/", "\\")
            write_config(root, port, service_dir)

            simulator = subprocess.Popen(
                simulator_command.split(";") + ["--link", f"{working_dir}:1"],
                stdout=subprocess.PIPE)
            children.append(simulator)
            Lines(simulator.stdout).wait_for("Driver simulator ready")
            service = subprocess.Popen(
                service_command.split(";"), cwd=root, stdout=subprocess.DEVNULL,
                stderr=subprocess.PIPE)
            children.append(service)
            Lines(service.stderr).wait_for("Socket connection successful")

            client = zeep.Client(wsdl)
            proxy = client.create_service(
                "{urn:Varnolt}Varnolt", f"http://127.0.0.1:{port}/")
            check("echo", proxy.print(ticket="A\\nB\u00e8", printer=1),
                  "OK 1\\nA\\nB\u00e8")
            check("unknown printer", proxy.print(ticket="x", printer=5),
                  "Bad Com: 005")
    finally:
        for child in children:
            child.kill()
            child.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:5]))
