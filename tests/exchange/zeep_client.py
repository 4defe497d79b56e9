#!/usr/bin/env python3
"""Calls the service through python3-zeep, a SOAP client that builds its
calls from the WSDL shipped beside the service binary, with the driver
simulator answering.

usage: zeep_client.py SERVICE_COMMAND SIMULATOR_COMMAND WSDL SYSTEM [https]
SYSTEM is "windows" when the service is the Windows build, run under Wine,
which is given its paths on the Z: drive that maps the local root, else
"local". With "https" the calls go over TLS, to a certificate that openssl
makes for the run, trusted through a CA certificate made with it.
Exits 0 when every call gives the expected result, a refusal of a service
restricted to another web origin included.
"""

import os
import socket
import subprocess
import sys
import tempfile
import threading

import lxml.etree
import requests
import zeep
import zeep.exceptions
import zeep.transports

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


def make_certificates(directory):
    """A throw-away CA and a server certificate it signed for localhost."""
    ca_key, ca = (os.path.join(directory, name) for name in ("ca.key", "ca.pem"))
    key, certificate = (os.path.join(directory, name)
                        for name in ("server.key", "server.pem"))
    new_key = ["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
               "-days", "2"]
    subprocess.run(new_key + ["-keyout", ca_key, "-out", ca,
                              "-subj", "/CN=Varnolt test authority"],
                   check=True, capture_output=True)
    subprocess.run(new_key + ["-keyout", key, "-out", certificate,
                              "-subj", "/CN=localhost", "-CA", ca,
                              "-CAkey", ca_key, "-addext",
                              "subjectAltName=DNS:localhost,IP:127.0.0.1",
                              "-addext", "basicConstraints=CA:FALSE",
                              "-addext", "extendedKeyUsage=serverAuth"],
                   check=True, capture_output=True)
    return ca, certificate, key


def write_config(directory, port, working_dir, listener_settings=""):
    with open(os.path.join(directory, "Varnolt.exe.config"), "w") as config:
        config.write(
            '<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n'
            f'  <Varnolt>\n    <ServerPort value="{port}"/>\n'
            f'{listener_settings}'
            '    <Vesk1Configs>\n'
            '      <Config vesk1Password="secret" vesk1WaitTimeout="10000"'
            f' comPort="1" workingDir="{working_dir}"/>\n'
            '    </Vesk1Configs>\n  </Varnolt>\n</configuration>\n')


def start_service(root, port, working_dir, listener_settings, command,
                  children):
    write_config(root, port, working_dir, listener_settings)
    service = subprocess.Popen(
        command.split(";"), cwd=root, stdout=subprocess.DEVNULL,
        stderr=subprocess.PIPE)
    children.append(service)
    Lines(service.stderr).wait_for("Socket connection successful")


def check(what, got, expected):
    if got != expected:
        raise AssertionError(f"{what}: got {got!r}, expected {expected!r}")
    print(f"{what}: {got!r}")


# The commands are CMake lists: a launcher and its arguments may come before
# the binary.
def main(service_command, simulator_command, wsdl, system="local",
         scheme="http"):
    children = []
    try:
        with tempfile.TemporaryDirectory() as root:
            # Not "com1": that names a serial port on Windows.
            working_dir = os.path.join(root, "printer1")
            os.mkdir(working_dir)
            port = free_port()

            def service_path(path):
                if system == "windows":
                    return "Z:" + path.replace("/", "\\")
                return path

            listener_settings = ""
            session = requests.Session()
            # The environment's CA bundle would take the place of the test
            # authority.
            session.trust_env = False
            if scheme == "https":
                ca, certificate, key = make_certificates(root)
                listener_settings = (
                    f'    <ServerCertificate value="{service_path(certificate)}"/>\n'
                    f'    <ServerKey value="{service_path(key)}"/>\n')
                session.verify = ca
            simulator = subprocess.Popen(
                simulator_command.split(";") + ["--link", f"{working_dir}:1"],
                stdout=subprocess.PIPE)
            children.append(simulator)
            Lines(simulator.stdout).wait_for("Driver simulator ready")
            start_service(root, port, service_path(working_dir),
                          listener_settings, service_command, children)

            client = zeep.Client(
                wsdl, transport=zeep.transports.Transport(session=session))
            proxy = client.create_service(
                "{urn:Varnolt}Varnolt", f"{scheme}://localhost:{port}/")
            check("echo", proxy.print(ticket="A\\nB\u00e8", printer=1),
                  "OK 1\\nA\\nB\u00e8")
            check("unknown printer", proxy.print(ticket="x", printer=5),
                  "Bad Com: 005")
            # A retry with the call's idempotency key gets the first call's
            # result and prints nothing, the key sent as the HTTP header or
            # as the SOAP Header element.
            with client.settings(
                    extra_http_headers={"Idempotency-Key": '"zeep-1"'}):
                for call in ("keyed", "keyed retry"):
                    check(call, proxy.print(ticket="keyed", printer=1),
                          "OK 2\\nkeyed")
            key = lxml.etree.Element("{urn:Varnolt}IdempotencyKey")
            key.text = "zeep-2"
            for call in ("SOAP Header key", "SOAP Header key retry"):
                check(call, proxy.print(ticket="header", printer=1,
                                        _soapheaders=[key]),
                      "OK 3\\nheader")
            check("no key", proxy.print(ticket="keyed", printer=1),
                  "OK 4\\nkeyed")
            status = proxy.status()
            check("status's printers",
                  [(printer.comPort, printer.state, printer.waiting)
                   for printer in status.printers.printer],
                  [(1, "ready", 0)])
            check("status's last answer",
                  status.printers.printer[0].lastAnswer[:2], "20")

            # A service that takes calls from one web origin only, called
            # with another: the refusal's fault reaches the client.
            restricted_root = os.path.join(root, "restricted")
            os.mkdir(restricted_root)
            restricted_port = free_port()
            start_service(restricted_root, restricted_port,
                          service_path(working_dir), listener_settings +
                          '    <AllowedOrigins value="https://pos.example"/>\n',
                          service_command, children)
            session.headers["Origin"] = "https://other.example"
            refused = client.create_service(
                "{urn:Varnolt}Varnolt",
                f"{scheme}://localhost:{restricted_port}/")
            for operation in (lambda: refused.print(ticket="x", printer=1),
                              refused.status):
                try:
                    operation()
                    raise AssertionError("a refused origin was served")
                except zeep.exceptions.Fault as fault:
                    check("refused origin", fault.message,
                          "Origin not allowed: https://other.example")
    finally:
        for child in children:
            child.kill()
            child.wait()
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:6]))
