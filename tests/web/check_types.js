#!/usr/bin/env node
// Type-checks against web/varnolt.d.ts, with `tsc --strict`, the way a page
// written in TypeScript uses the library: tests/web/varnolt_types_check.ts,
// and every fenced `ts` block of the documentation, each in a file of its
// own. A block is a page script's body: it may await, reaches the library
// as the global `Varnolt`, and may use the page's `ticket` (a string) and
// `service` (the service's address) without declaring them.
//
// usage: check_types.js MODULES DOCS    MODULES: the node_modules directory
// that scripts/install-npm-clients.sh fills; DOCS: the docs/ directory.
// Exits with the compiler's status, 1 when the docs hold no `ts` block, or
// 77 when the compiler is not installed.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");

const SKIPPED = 77;

const [modules, docs] = process.argv.slice(2);
const compiler = path.join(modules, "typescript", "bin", "tsc");
if (!fs.existsSync(compiler)) {
  console.log(`typescript not installed in ${modules}`);
  process.exit(SKIPPED);
}

// The `ts` blocks of a markdown file, with the line each begins on.
function tsBlocks(file) {
  const blocks = [];
  let block = null;
  fs.readFileSync(file, "utf8").split("\n").forEach((line, index) => {
    if (block === null && /^```ts\s*$/.test(line)) {
      block = {line: index + 2, text: ""};
    } else if (block !== null && /^```\s*$/.test(line)) {
      blocks.push(block);
      block = null;
    } else if (block !== null) {
      block.text += line + "\n";
    }
  });
  return blocks;
}

const library = path.resolve(__dirname, "..", "..", "web", "varnolt");
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), "varnolt-snippets-"));
const checked = [path.join(__dirname, "varnolt_types_check.ts")];
try {
  for (const name of fs.readdirSync(docs).filter((n) => n.endsWith(".md"))) {
    for (const block of tsBlocks(path.join(docs, name))) {
      const file = path.join(
          scratch, `${path.basename(name, ".md")}_line${block.line}.ts`);
      fs.writeFileSync(file,
                       `import ${JSON.stringify(library)};\n` +
                       "declare const ticket: string;\n" +
                       "declare const service: string;\n" +
                       `// ${name}, line ${block.line}\n` + block.text);
      checked.push(file);
    }
  }
  if (checked.length === 1) {
    console.log(`no ts block in ${docs}`);
    process.exit(1);
  }
  const run = childProcess.spawnSync(process.execPath, [
    compiler, "--noEmit", "--strict", "--target", "es2022",
    "--module", "es2022", "--moduleResolution", "node",
    "--lib", "es2022,dom", ...checked,
  ], {stdio: "inherit"});
  process.exitCode = run.status === null ? 1 : run.status;
} finally {
  fs.rmSync(scratch, {recursive: true, force: true});
}
