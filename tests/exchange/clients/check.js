// Prints every call of a cases file through printOnce of
// docs/clients/node.md, saved beside this file as till.js, and writes their
// results.
//   node check.js ENDPOINT CASES RESULTS
// CASES holds one call a line, "KEY<tab>PRINTER<tab>TICKET" in UTF-8;
// RESULTS gets each call's result a line.
"use strict";

const fs = require("fs");
const {printOnce} = require("./till.js");

async function main([endpoint, cases, results]) {
  const lines = fs.readFileSync(cases, "utf8").split("\n").filter((l) => l);
  let out = "";
  for (const line of lines) {
    const [key, printer, ...ticket] = line.split("\t");
    out += (await printOnce(endpoint, ticket.join("\t"), Number(printer), key)) +
        "\n";
  }
  fs.writeFileSync(results, out);
}

main(process.argv.slice(2)).catch((failure) => {
  console.error(failure.stack);
  process.exit(1);
});
