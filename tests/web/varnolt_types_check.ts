// Compiles only while web/varnolt.d.ts describes the library as a page uses
// it: the options, every outcome and its fields, the global of a plain
// script tag and the module's exports. Never run, only type-checked.
import * as varnolt from "../../web/varnolt";
import type {
  Outcome,
  PrintOptions,
  StatusOutcome,
} from "../../web/varnolt";

const options: PrintOptions = {
  service: "https://till1.shop.lan:8443/",
  timeoutMs: 0,
  targetAddressSpace: "local",
  idempotencyKey: varnolt.newIdempotencyKey(),
};

// Returns from every case, so a kind added to Outcome without a case here
// fails the check.
function shown(outcome: Outcome): string {
  switch (outcome.kind) {
    case "printed":
      return outcome.reply;
    case "notPrinted":
      return `${outcome.failure}: ${outcome.reason}: ${outcome.text}`;
    case "refused":
      return `${outcome.status} ${outcome.faultCode} ${outcome.faultText}`;
    case "stillPrinting":
      return outcome.faultText;
    case "originNotAllowed":
      return `${outcome.origin} ${outcome.faultText}`;
    case "blockedByBrowser":
      return `${outcome.rule} ${outcome.permission ?? ""} ${outcome.message}`;
    case "unreachable":
      return outcome.message;
    case "timedOut":
      return `${outcome.afterMs} ms`;
    case "noUsableReply":
      return `${outcome.status} ${outcome.why} ${outcome.body}`;
  }
}

export async function printFromScriptTag(): Promise<boolean> {
  let outcome = await Varnolt.print("Coffee\nTotal", 1, options);
  shown(outcome);
  // An uncertain outcome asked again under the same key: print() always
  // gives retry().
  if (outcome.mayHavePrinted && outcome.kind !== "printed") {
    outcome = await outcome.retry();
  }
  return outcome.idempotencyKey === options.idempotencyKey;
}

export function printFromModule(): Promise<string> {
  const { url, init, idempotencyKey } =
    varnolt.printRequest("x", "1", { targetAddressSpace: null });
  const key: string = idempotencyKey;
  const space: "loopback" | "local" | "public" | undefined = init.targetAddressSpace;
  return varnolt.print(`${url} ${space} ${key}`, 1).then(shown);
}

// Returns from every case, as shown() does.
function statusShown(outcome: StatusOutcome): string {
  switch (outcome.kind) {
    case "status":
      return outcome.version + outcome.printers.map((printer) =>
        `${printer.comPort} ${printer.state} ${printer.waiting} ` +
        `${printer.owedSince ?? ""} ${(printer.awaitedFiles ?? []).join()} ` +
        `${printer.lastAnswer ?? ""}`).join();
    case "refused":
      return `${outcome.status} ${outcome.faultCode} ${outcome.faultText}`;
    case "originNotAllowed":
      return outcome.origin;
    case "blockedByBrowser":
      return outcome.rule;
    case "unreachable":
      return outcome.message;
    case "timedOut":
      return `${outcome.afterMs} ms`;
    case "noUsableReply":
      return outcome.why;
  }
}

export function askStatus(): Promise<string> {
  return Varnolt.status({ service: options.service, timeoutMs: 500 })
    .then(statusShown);
}

// @ts-expect-error: a status has no verdict on a receipt.
Varnolt.status().then((outcome) => outcome.mayHavePrinted);

// @ts-expect-error: the ticket is text.
varnolt.print(1, 1);
// @ts-expect-error: no such address space.
varnolt.print("x", 1, { targetAddressSpace: "internet" });
