#!/usr/bin/env node
// Calls the service through the npm package "soap", a SOAP client that
// builds its calls from the WSDL shipped beside the service binary, with the
// driver simulator answering.
//
// usage: npm_soap_client.js MODULES SERVICE_COMMAND SIMULATOR_COMMAND WSDL SYSTEM [https]
// SYSTEM is "windows" when the service is the Windows build, run under Wine,
// which is given its paths on the Z: drive that maps the local root, else
// "local". With "https" the calls go over TLS, to a certificate that openssl
// makes for the run. MODULES is the node_modules directory that scripts/install-npm-clients.sh
// filled; the commands are CMake lists, so a launcher and its arguments may
// come before the binary. Exits 0 when every call gives the expected result,
// a refusal of a service restricted to another web origin included, 77 when
// the package is not installed.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const https = require("https");
const net = require("net");
const os = require("os");
const path = require("path");

const LIMIT_MS = 10000;
const SKIPPED = 77;

// Resolves once `text` has appeared on `stream`; rejects when the stream
// ends or the time runs out first.
function waitFor(stream, text) {
  return new Promise((resolve, reject) => {
    let seen = "";
    const timer = setTimeout(
        () => reject(new Error(`no ${JSON.stringify(text)} in ${seen}`)),
        LIMIT_MS);
    stream.on("data", (chunk) => {
      seen += chunk.toString("latin1");
      if (seen.includes(text)) {
        clearTimeout(timer);
        resolve();
      }
    });
    stream.on("end", () => reject(new Error(`ended before ${text}: ${seen}`)));
  });
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, "127.0.0.1", () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function check(what, got, expected) {
  if (got !== expected) {
    throw new Error(`${what}: got ${JSON.stringify(got)}, ` +
                    `expected ${JSON.stringify(expected)}`);
  }
  console.log(`${what}: ${JSON.stringify(got)}`);
}

// A throw-away CA and a server certificate that it signed for localhost, in
// `directory`; returns their paths.
function makeCertificates(directory) {
  const [caKey, ca, key, certificate] = ["ca.key", "ca.pem", "server.key",
    "server.pem"].map((name) => path.join(directory, name));
  const newKey = ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2"];
  childProcess.execFileSync("openssl", [...newKey, "-keyout", caKey, "-out", ca,
    "-subj", "/CN=Varnolt test authority"], {stdio: "ignore"});
  childProcess.execFileSync("openssl", [...newKey, "-keyout", key,
    "-out", certificate, "-subj", "/CN=localhost", "-CA", ca, "-CAkey", caKey,
    "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
    "-addext", "basicConstraints=CA:FALSE",
    "-addext", "extendedKeyUsage=serverAuth"], {stdio: "ignore"});
  return {ca, certificate, key};
}

// With `scheme` "https" the calls go over TLS, trusting only a CA made for
// the run.
async function main([modules, serviceCommand, simulatorCommand, wsdl,
  system = "local", scheme = "http"]) {
  let soap;
  try {
    soap = require(path.join(modules, "soap"));
  } catch (missing) {
    console.log(`npm package soap not installed in ${modules}`);
    return SKIPPED;
  }
  const root = fs.mkdtempSync(path.join(os.tmpdir(), "npm-soap-"));
  const children = [];
  try {
    // Not "com1": that names a serial port on Windows.
    const workingDir = path.join(root, "printer1");
    const servicePath = (local) =>
      system === "windows" ? "Z:" + local.replaceAll("/", "\\") : local;
    fs.mkdirSync(workingDir);
    const port = await freePort();
    let listenerSettings = "";
    if (scheme === "https") {
      const made = makeCertificates(root);
      listenerSettings =
          `    <ServerCertificate value="${servicePath(made.certificate)}"/>\n` +
          `    <ServerKey value="${servicePath(made.key)}"/>\n`;
      https.globalAgent.options.ca = fs.readFileSync(made.ca);
    }

    // Starts a service in `directory` on `servicePort` with `settings`
    // after its ServerPort.
    const startService = async (directory, servicePort, settings) => {
      fs.writeFileSync(path.join(directory, "Varnolt.exe.config"),
          '<?xml version="1.0" encoding="utf-8"?>\n<configuration>\n' +
          `  <Varnolt>\n    <ServerPort value="${servicePort}"/>\n` +
          settings + "    <Vesk1Configs>\n" +
          '      <Config vesk1Password="secret" vesk1WaitTimeout="10000"' +
          ` comPort="1" workingDir="${servicePath(workingDir)}"/>\n` +
          "    </Vesk1Configs>\n  </Varnolt>\n</configuration>\n");
      const [serviceProgram, ...serviceArgs] = serviceCommand.split(";");
      const service = childProcess.spawn(
          serviceProgram, serviceArgs,
          {cwd: directory, stdio: ["ignore", "ignore", "pipe"]});
      children.push(service);
      await waitFor(service.stderr, "Socket connection successful");
    };

    const [simulatorProgram, ...simulatorArgs] = simulatorCommand.split(";");
    const simulator = childProcess.spawn(
        simulatorProgram, [...simulatorArgs, "--link", `${workingDir}:1`],
        {stdio: ["ignore", "pipe", "inherit"]});
    children.push(simulator);
    await waitFor(simulator.stdout, "Driver simulator ready");
    await startService(root, port, listenerSettings);

    const client = await soap.createClientAsync(
        wsdl, {endpoint: `${scheme}://localhost:${port}/`});
    const [echo] = await client.printAsync({ticket: "A\\nB\u00e8", printer: 1});
    check("echo", echo.result, "OK 1\\nA\\nB\u00e8");
    const [unknown] = await client.printAsync({ticket: "x", printer: 5});
    check("unknown printer", unknown.result, "Bad Com: 005");
    // A retry with the call's idempotency key gets the first call's result
    // and prints nothing, the key sent as the HTTP header or as the SOAP
    // Header element.
    for (const call of ["keyed", "keyed retry"]) {
      const [keyed] = await client.printAsync({ticket: "keyed", printer: 1},
          {}, {"Idempotency-Key": '"npm-1"'});
      check(call, keyed.result, "OK 2\\nkeyed");
    }
    client.addSoapHeader(
        '<ns:IdempotencyKey xmlns:ns="urn:Varnolt">npm-2</ns:IdempotencyKey>');
    for (const call of ["SOAP Header key", "SOAP Header key retry"]) {
      const [keyed] = await client.printAsync({ticket: "header", printer: 1});
      check(call, keyed.result, "OK 3\\nheader");
    }
    client.clearSoapHeaders();
    const [unkeyed] = await client.printAsync({ticket: "keyed", printer: 1});
    check("no key", unkeyed.result, "OK 4\\nkeyed");

    // A service that takes calls from one web origin only, called with
    // another: the refusal's fault reaches the client.
    const restricted = path.join(root, "restricted");
    fs.mkdirSync(restricted);
    const restrictedPort = await freePort();
    await startService(restricted, restrictedPort, listenerSettings +
        '    <AllowedOrigins value="https://pos.example"/>\n');
    const refusedClient = await soap.createClientAsync(
        wsdl, {endpoint: `${scheme}://localhost:${restrictedPort}/`});
    refusedClient.addHttpHeader("Origin", "https://other.example");
    const refusal = await refusedClient.printAsync({ticket: "x", printer: 1})
        .then(() => null, (failure) => failure);
    if (refusal === null) throw new Error("a refused origin printed");
    check("refused origin", refusal.root.Envelope.Body.Fault.faultstring,
          "Origin not allowed: https://other.example");
    return 0;
  } finally {
    for (const child of children) child.kill("SIGKILL");
    fs.rmSync(root, {recursive: true, force: true});
  }
}

main(process.argv.slice(2)).then(
    (status) => process.exit(status),
    (failure) => {
      console.error(failure.stack);
      process.exit(1);
    });
