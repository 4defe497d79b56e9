// Types of varnolt.js, which prints receipts from a web page through the
// Varnolt service. From a plain script tag the library is the global
// `Varnolt`; from CommonJS it is what `require("./varnolt.js")` returns.

export type AddressSpace = "loopback" | "local" | "public";

export interface PrintOptions {
  /** The service's address. Default "http://127.0.0.1:8080/". */
  service?: string;
  /**
   * How long to wait for the reply, in milliseconds; 0 waits without limit.
   * Default 90000. A call that runs out may still print.
   */
  timeoutMs?: number;
  /**
   * The address space of the service for browsers with local network
   * access rules (Chrome and Edge 142 and later). "auto", the default, takes
   * it from the address: "loopback" for 127.0.0.0/8, [::1] and localhost,
   * "local" for private and link-local addresses and `.local` names, none
   * for other names. null sends none. A value that does not match the
   * address the service is reached at makes the browser fail the call.
   */
  targetAddressSpace?: AddressSpace | "auto" | null;
  /**
   * The call's idempotency key: 1 to 255 printable ASCII characters.
   * Default: a new random key (a UUID) for each call. The service prints a
   * key's receipt at most once and answers every later call with the same
   * key, ticket and printer with the first call's result.
   */
  idempotencyKey?: string;
}

/** Every outcome says whether the receipt may have been printed. */
interface OutcomeBase {
  /**
   * false only when the receipt certainly did not reach a printer; true when
   * it printed or when that cannot be ruled out: check the printer before
   * sending the receipt again, or ask again with retry(). A failure text
   * whose reply says the receipt never reached the driver's files is false.
   */
  mayHavePrinted: boolean;
}

/** What print() adds to every outcome. */
export interface PrintCall {
  /** The idempotency key the call carried. */
  idempotencyKey: string;
  /**
   * Sends the same call again with the same key: the receipt is not printed
   * a second time, and the outcome is that of the first call once it has
   * ended.
   */
  retry: () => Promise<PrintOutcome>;
}

/** The driver took the receipt and answered. */
export interface Printed extends OutcomeBase {
  kind: "printed";
  /** The driver's reply, with real line breaks. */
  reply: string;
  mayHavePrinted: true;
}

export type PrintFailure =
  | "unknownPrinter"
  | "driverNotReady"
  | "noDriverReply"
  | "exchangeFile"
  | "replyFile"
  | "driverError"
  | "interrupted";

/** The service answered with one of its failure texts. */
export interface NotPrinted extends OutcomeBase {
  kind: "notPrinted";
  failure: PrintFailure;
  /** The failure text, with real line breaks, e.g. "Bad Com: 009". */
  text: string;
  /** The failure in words, e.g. "no printer with that number is configured". */
  reason: string;
}

/** The service refused the request with a SOAP fault. */
export interface Refused extends OutcomeBase {
  kind: "refused";
  status: number;
  faultCode: string;
  faultText: string;
  mayHavePrinted: false;
}

/**
 * A retry whose first call with the same key still prints: retry() again
 * in a moment for its outcome.
 */
export interface StillPrinting extends OutcomeBase {
  kind: "stillPrinting";
  faultText: string;
  mayHavePrinted: true;
}

/** The service takes no calls from this page's origin. */
export interface OriginNotAllowed extends OutcomeBase {
  kind: "originNotAllowed";
  /** The origin as the service saw it. */
  origin: string;
  faultText: string;
  mayHavePrinted: false;
}

/**
 * The browser did not let the page reach the service: its local network
 * access permission is denied for this page, or an https page called plain
 * http on another machine (mixed content).
 */
export interface BlockedByBrowser extends OutcomeBase {
  kind: "blockedByBrowser";
  rule: "localNetworkAccess" | "mixedContent";
  /** The denied permission's name, for "localNetworkAccess". */
  permission?: string;
  message: string;
  mayHavePrinted: false;
}

/** No reply: the service is not running, not reachable, or the connection broke. */
export interface Unreachable extends OutcomeBase {
  kind: "unreachable";
  message: string;
  mayHavePrinted: true;
}

/** No reply within `timeoutMs`. */
export interface TimedOut extends OutcomeBase {
  kind: "timedOut";
  afterMs: number;
  mayHavePrinted: true;
}

/** A reply that is not the service's: not SOAP XML, or neither a result nor a fault. */
export interface NoUsableReply extends OutcomeBase {
  kind: "noUsableReply";
  status: number;
  body: string;
  why: string;
  mayHavePrinted: true;
}

export type Outcome =
  | Printed
  | NotPrinted
  | Refused
  | StillPrinting
  | OriginNotAllowed
  | BlockedByBrowser
  | Unreachable
  | TimedOut
  | NoUsableReply;

/** The outcome of print(): an Outcome with the call's key and retry(). */
export type PrintOutcome = Outcome & PrintCall;

export type PrinterState =
  /** Nothing in the way of the next receipt. */
  | "ready"
  /** A call holds the printer's turn; `waiting` more wait behind it. */
  | "printing"
  /**
   * No call runs, but the driver has not yet answered an earlier receipt
   * whose call ran out of time: the next call waits for that reply first.
   */
  | "owesReply"
  /** The printer's working directory is gone or no longer followed. */
  | "directoryGone";

export interface PrinterStatus {
  /** The printer's number, its COM port. */
  comPort: number;
  state: PrinterState;
  /** Calls waiting behind the one that holds the printer's turn. */
  waiting: number;
  /**
   * While the driver owes the reply to an earlier receipt, whatever the
   * state: since when, ISO 8601 UTC such as "2027-01-03T12:34:56.789Z".
   */
  owedSince?: string;
  /** The reply files awaited while a reply is owed, e.g. "ZADUVUZ.001". */
  awaitedFiles?: string[];
  /** When the driver last announced a reply, since the service started. */
  lastAnswer?: string;
}

/** The service's answer to status(). */
export interface ServiceStatus {
  kind: "status";
  /** The service's version, e.g. "1.0.0". */
  version: string;
  /** Every configured printer, in COM port order. */
  printers: PrinterStatus[];
}

/** An outcome of status(), which prints nothing and so has no verdict. */
type WithoutVerdict<T> = Omit<T, "mayHavePrinted">;

export type StatusOutcome =
  | ServiceStatus
  | WithoutVerdict<Refused>
  | WithoutVerdict<OriginNotAllowed>
  | WithoutVerdict<BlockedByBrowser>
  | WithoutVerdict<Unreachable>
  | WithoutVerdict<TimedOut>
  | WithoutVerdict<NoUsableReply>;

export interface StatusOptions {
  /** The service's address. Default "http://127.0.0.1:8080/". */
  service?: string;
  /** How long to wait for the reply, in milliseconds; default 10000. */
  timeoutMs?: number;
  /** As for print(). */
  targetAddressSpace?: AddressSpace | "auto" | null;
}

/**
 * Sends `ticket` (ordinary text, "\n" between lines) to `printer` (a COM
 * port number) and resolves to its outcome, which carries the call's
 * idempotency key and retry(). Never rejects for any outcome and never
 * sends the receipt again on its own.
 */
export function print(
  ticket: string,
  printer: number | string,
  options?: PrintOptions,
): Promise<PrintOutcome>;

/**
 * Asks the service for its version and what each configured printer does.
 * Never rejects; served to the origins that may print only.
 */
export function status(options?: StatusOptions): Promise<StatusOutcome>;

/** The SOAP 1.1 request body of status(). */
export function statusEnvelope(): string;

/** The outcome of a status request that got an HTTP reply. */
export function classifyStatusReply(
  status: number,
  body: string,
): StatusOutcome;

/** The SOAP 1.1 request body; `headerEntries` is SOAP Header markup. */
export function printEnvelope(
  ticket: string,
  printer: number | string,
  headerEntries?: string,
): string;

/** The URL, fetch() options and idempotency key that print() sends. */
export function printRequest(
  ticket: string,
  printer: number | string,
  options?: PrintOptions,
): {
  url: string;
  init: RequestInit & { targetAddressSpace?: AddressSpace };
  idempotencyKey: string;
};

/** A new random idempotency key, a UUID. */
export function newIdempotencyKey(): string;

/** The HTTP headers of a print request. */
export function requestHeaders(): Record<string, string>;

/** The outcome of a call that got an HTTP reply. */
export function classifyReply(status: number, body: string): Outcome;

/** The outcome of a call that got no HTTP reply. */
export function classifyFailure(
  failure: unknown,
  facts: {
    timedOut: boolean;
    timeoutMs?: number;
    deniedPermission?: string | null;
    mixedContent?: boolean;
  },
): Outcome;

/** "loopback", "local", or null when the address does not tell. */
export function addressSpaceOf(service: string): AddressSpace | null;

/** The browser permissions that guard requests to `space`. */
export function permissionNames(space: AddressSpace | null): string[];

export const defaultService: string;
export const defaultTimeoutMs: number;
export const defaultStatusTimeoutMs: number;

declare global {
  /** The library, from a plain script tag. */
  var Varnolt: typeof import("./varnolt");
}
