#!/usr/bin/env node
// Type-checks tests/web/varnolt_types_check.ts against web/varnolt.d.ts with
// the TypeScript compiler that scripts/install-npm-clients.sh installs.
//
// usage: check_types.js MODULES    MODULES: that node_modules directory
// Exits with the compiler's status, or 77 when it is not installed.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");

const SKIPPED = 77;

const compiler = path.join(process.argv[2], "typescript", "bin", "tsc");
if (!fs.existsSync(compiler)) {
  console.log(`typescript not installed in ${process.argv[2]}`);
  process.exit(SKIPPED);
}
const checked = childProcess.spawnSync(process.execPath, [
  compiler, "--noEmit", "--strict", "--target", "es2020",
  "--lib", "es2020,dom",
  path.join(__dirname, "varnolt_types_check.ts"),
], {stdio: "inherit"});
process.exit(checked.status === null ? 1 : checked.status);
