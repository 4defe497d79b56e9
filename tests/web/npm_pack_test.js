#!/usr/bin/env node
// web/ as a page's build meets it: `npm pack` makes a tarball of the library
// and its types, which installs into a scratch page project, offline; the
// project then reaches the library with require("varnolt") and, with the
// TypeScript compiler that scripts/install-npm-clients.sh installs, its
// types with `import type ... from "varnolt"` under --strict.
//
// usage: npm_pack_test.js NPM MODULES VERSION    NPM: the npm program;
// MODULES: the node_modules directory holding typescript; VERSION: the
// product's version, which the package must carry.
// Exits 0 when all holds, 77 when typescript is not installed.
"use strict";

const assert = require("node:assert/strict");
const childProcess = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const SKIPPED = 77;
const [npm, modules, version] = process.argv.slice(2);
const compiler = path.resolve(modules, "typescript", "bin", "tsc");
if (!fs.existsSync(compiler)) {
  console.log(`typescript not installed in ${modules}`);
  process.exit(SKIPPED);
}

function run(program, args, cwd) {
  const done = childProcess.spawnSync(program, args, {cwd, encoding: "utf8"});
  assert.equal(done.status, 0,
               `${program} ${args.join(" ")}: ${done.stdout}${done.stderr}`);
  return done.stdout;
}

const web = path.resolve(__dirname, "..", "..", "web");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "varnolt-pack-"));
try {
  const packed = JSON.parse(run(npm, ["pack", "--json", "--pack-destination",
                                      scratch, web], scratch))[0];
  assert.equal(packed.version, version);
  assert.deepEqual(packed.files.map((file) => file.path).sort(),
                   ["package.json", "varnolt.d.ts", "varnolt.js"]);

  const page = path.join(scratch, "page");
  fs.mkdirSync(page);
  fs.writeFileSync(path.join(page, "package.json"),
                   JSON.stringify({name: "till-page", private: true}));
  run(npm, ["install", "--offline", "--no-audit", "--no-fund",
            path.join(scratch, packed.filename)], page);

  const exported = run(process.execPath, ["-e",
      'const v = require("varnolt");' +
      "console.log(typeof v.print, typeof v.status)"], page);
  assert.equal(exported.trim(), "function function");

  fs.writeFileSync(path.join(page, "page.ts"),
                   'import type {PrintOutcome, StatusOutcome} from "varnolt";\n' +
                   'import varnolt = require("varnolt");\n' +
                   "export async function till(): Promise<string> {\n" +
                   "  const outcome: PrintOutcome = await varnolt.print(\"x\", 1);\n" +
                   "  const asked: StatusOutcome = await varnolt.status();\n" +
                   "  const again = await outcome.retry();\n" +
                   "  return again.idempotencyKey + asked.kind;\n" +
                   "}\n");
  run(process.execPath, [compiler, "--noEmit", "--strict", "--module",
                         "commonjs", "--target", "es2020", "--lib",
                         "es2020,dom", "page.ts"], page);
  console.log(`${packed.filename} installs and type-checks`);
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}
