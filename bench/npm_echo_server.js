#!/usr/bin/env node
// The benchmark's outside baseline: the npm package "soap" serving the
// service's own WSDL, with a print that copies the ticket into the result,
// as varnolt_echo's does. Like the service it answers one request per
// connection and then closes it.
//
// usage: npm_echo_server.js MODULES WSDL PORT
// MODULES is the node_modules directory that scripts/install-npm-clients.sh
// filled. Writes "Listening on PORT" on standard error once it listens;
// exits 77 when the package is not installed.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");

const SKIPPED = 77;

const [modules, wsdlFile, port] = process.argv.slice(2);
let soap;
try {
  soap = require(path.resolve(modules, "soap"));
} catch (error) {
  process.stderr.write(`the npm package soap is not installed: ${error}\n`);
  process.exit(SKIPPED);
}

const echo = {
  Varnolt: {
    Varnolt: {
      print: (args) => ({result: args.ticket}),
    },
  },
};

const server = http.createServer();
soap.listen(server, {
  path: "/",
  services: echo,
  xml: fs.readFileSync(wsdlFile, "utf8"),
  // A length, as the service sends.
  enableChunkedEncoding: false,
  // Once the package has taken over the server's requests.
  callback: (error) => {
    if (error) throw error;
    // Ahead of the package's handler, which sets no "Connection" header.
    server.prependListener("request", (request, response) => {
      response.setHeader("Connection", "close");
    });
    server.listen(Number(port), "127.0.0.1", () => {
      process.stderr.write(`Listening on ${port}\n`);
    });
  },
});
