// Varnolt: prints a receipt from a web page through the Varnolt service.
//
// One file without dependencies. From a plain script tag it defines the
// global `Varnolt`:
//
//   <script src="varnolt.js"></script>
//   <script>
//     Varnolt.print("Coffee 1,50\nTotal 1,50", 1).then((outcome) => ...);
//   </script>
//
// As a module it is imported for its effect and read from the same global
// (`import "./varnolt.js"; const {print} = globalThis.Varnolt;`); CommonJS
// (Node.js, bundlers) gets the same object from `require`.
//
// print() resolves to one outcome, never rejects for any of them and never
// sends a receipt twice: a call that ended without a verdict may still have
// printed, which its outcome's `mayHavePrinted` says. Every call carries an
// idempotency key, a new one unless the page gives its own, so that the
// page may send the same call again with `outcome.retry()`: the service
// prints it at most once and answers the retry with the first call's
// result. A reply that says the receipt never reached the driver's files
// makes the outcome's `mayHavePrinted` false although the call failed.
//
// status() resolves to the service's version and what each printer does
// (ready, printing, owing the driver's reply to an earlier receipt, or its
// working directory gone), or to why it could not be asked; it prints
// nothing.
(function (root, factory) {
  "use strict";
  const api = factory();
  if (typeof module === "object" && module.exports) {
    module.exports = api;
  } else {
    root.Varnolt = api;
  }
})(typeof globalThis !== "undefined" ? globalThis : this, function () {
  "use strict";

  const defaultService = "http://127.0.0.1:8080/";
  // Longer than the service's default wait for a driver (60 s), so that a
  // driver that answers late is still heard.
  const defaultTimeoutMs = 90000;
  // A status request waits for nothing but the service itself.
  const defaultStatusTimeoutMs = 10000;

  // The fault text with which a service restricted to some origins refuses
  // a page of another one.
  const originRefusal = "Origin not allowed: ";

  // Result texts with which the service reports that nothing was printed,
  // or that it cannot tell; any other text is the driver's reply. The
  // driver's own error texts begin with "E", three digits and a colon.
  const failureTexts = [
    {pattern: /^Bad Com: /, failure: "unknownPrinter", mayHavePrinted: false,
     reason: "no printer with that number is configured"},
    {pattern: /^ERROR: Vesk not ready!$/, failure: "driverNotReady",
     mayHavePrinted: true,
     reason: "the printer's driver is not ready or did not answer in time"},
    {pattern: /^ERROR$/, failure: "noDriverReply", mayHavePrinted: true,
     reason: "the driver's reply could not be awaited or found"},
    {pattern: /^Bad SR_(DATI|START): /, failure: "exchangeFile",
     mayHavePrinted: false,
     reason: "an exchange file in the driver's directory could not be written"},
    {pattern: /^Bad SR_OUT\/SR_ERR: /, failure: "replyFile",
     mayHavePrinted: true,
     reason: "the driver's reply file could not be read"},
    {pattern: /^E\d{3}:/, failure: "driverError", mayHavePrinted: false,
     reason: "the driver reports an error"},
    {pattern: /^UNKNOWN: the receipt may have printed;/, failure: "interrupted",
     mayHavePrinted: true,
     reason: "the service stopped while this receipt was being printed"},
  ];

  // The status with which the service answers a retry whose first call
  // still prints.
  const stillPrintingStatus = 409;

  // Control characters other than tab go as character references, which
  // the service takes for those characters (printer commands such as ESC
  // among them); raw, they would make the XML malformed.
  function escapeXml(text) {
    return text.replace(/&/g, "&amp;").replace(/</g, "&lt;")
        .replace(/>/g, "&gt;")
        .replace(/[\u0000-\u0008\u000B-\u001F]/g,
                 (c) => "&#" + c.charCodeAt(0) + ";");
  }

  // A random key in the form of a UUID (version 4). crypto.randomUUID() is
  // only there in secure contexts, which a page on plain http is not.
  function newIdempotencyKey() {
    const bytes = new Uint8Array(16);
    globalThis.crypto.getRandomValues(bytes);
    bytes[6] = (bytes[6] & 0x0f) | 0x40;
    bytes[8] = (bytes[8] & 0x3f) | 0x80;
    const hex = Array.from(bytes, (b) => b.toString(16).padStart(2, "0"));
    return [hex.slice(0, 4), hex.slice(4, 6), hex.slice(6, 8),
            hex.slice(8, 10), hex.slice(10)].map((part) => part.join(""))
        .join("-");
  }

  // The SOAP Header entry that carries the call's key. A header of the
  // HTTP request would make the browser ask before it sends the call.
  function keyEntry(key) {
    return "<ns:IdempotencyKey>" + escapeXml(String(key)) +
        "</ns:IdempotencyKey>";
  }

  // The service takes the two characters backslash and "n" for a line end.
  function ticketText(ticket) {
    return String(ticket).replace(/\r\n|\r|\n/g, "\\n");
  }

  // A SOAP 1.1 request whose Body holds `bodyContent`. `headerEntries` is
  // the markup of SOAP Header entries, if any; without them the request has
  // no Header.
  function envelope(bodyContent, headerEntries) {
    const header = headerEntries ?
        "<SOAP-ENV:Header>" + headerEntries + "</SOAP-ENV:Header>" :
        "";
    return '<?xml version="1.0" encoding="UTF-8"?>' +
        "<SOAP-ENV:Envelope" +
        ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"' +
        ' xmlns:ns="urn:Varnolt">' + header +
        "<SOAP-ENV:Body>" + bodyContent + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
  }

  // The SOAP 1.1 request for one receipt.
  function printEnvelope(ticket, printer, headerEntries) {
    return envelope(
        "<ns:print>" +
            "<ticket>" + escapeXml(ticketText(ticket)) + "</ticket>" +
            "<printer>" + escapeXml(String(printer).trim()) + "</printer>" +
            "</ns:print>",
        headerEntries);
  }

  // The SOAP 1.1 request for the service's status.
  function statusEnvelope() {
    return envelope("<ns:status/>");
  }

  // Headers of the request. text/plain keeps the POST a simple request, one
  // that the browser sends without asking first: the service reads the body
  // as XML whatever its type, and a refusal then reaches the page instead of
  // a failed pre-flight. A header beyond these makes the browser ask first.
  function requestHeaders() {
    return {"Content-Type": "text/plain; charset=utf-8"};
  }

  function isLoopbackHost(host) {
    return host === "localhost" || host.endsWith(".localhost") ||
        host === "[::1]" || /^127\.\d+\.\d+\.\d+$/.test(host);
  }

  function isPrivateHost(host) {
    return /^10\./.test(host) || /^192\.168\./.test(host) ||
        /^172\.(1[6-9]|2\d|3[01])\./.test(host) ||
        /^169\.254\./.test(host) || /^\[f[cd]/i.test(host) ||
        /^\[fe[89ab]/i.test(host) || host.endsWith(".local");
  }

  // The address space that the service's address names, as the browser's
  // local network rules class it: "loopback", "local", or null when the
  // address does not tell (a host name that DNS resolves).
  function addressSpaceOf(service) {
    let host;
    try {
      host = new URL(service).hostname.toLowerCase();
    } catch (invalid) {
      return null;
    }
    if (isLoopbackHost(host)) return "loopback";
    if (isPrivateHost(host)) return "local";
    return null;
  }

  function settings(options, timeoutMs) {
    const given = options || {};
    return {
      service: given.service || defaultService,
      timeoutMs: given.timeoutMs === undefined ? timeoutMs : given.timeoutMs,
      targetAddressSpace: given.targetAddressSpace === undefined ?
          "auto" : given.targetAddressSpace,
    };
  }

  // The settings of a print call, which alone sends an idempotency key.
  function printSettings(options) {
    const given = options || {};
    const chosen = settings(given, defaultTimeoutMs);
    chosen.idempotencyKey = given.idempotencyKey === undefined ?
        newIdempotencyKey() : String(given.idempotencyKey);
    return chosen;
  }

  // The fetch() options of a request with `body` to the service `chosen`
  // names. A browser that knows `targetAddressSpace` uses it to ask for
  // local network access where it would otherwise block the call as mixed
  // content; one that does not ignores it. A value that does not match the
  // address fails the call, so "auto" sets it only where the address itself
  // tells.
  function requestInit(body, chosen) {
    const init = {
      method: "POST",
      headers: requestHeaders(),
      body,
      credentials: "omit",
      cache: "no-store",
      redirect: "error",
    };
    const space = chosen.targetAddressSpace === "auto" ?
        addressSpaceOf(chosen.service) :
        chosen.targetAddressSpace;
    if (space) init.targetAddressSpace = space;
    return init;
  }

  // The URL and the fetch() options of one print request.
  function printRequest(ticket, printer, options) {
    const chosen = printSettings(options);
    const body =
        printEnvelope(ticket, printer, keyEntry(chosen.idempotencyKey));
    return {url: chosen.service, init: requestInit(body, chosen),
            idempotencyKey: chosen.idempotencyKey};
  }

  function decodeXmlText(text) {
    const pieces =
        /<!\[CDATA\[([\s\S]*?)\]\]>|&(#x[0-9a-f]+|#\d+|lt|gt|amp|quot|apos);/gi;
    return text.replace(pieces, (whole, cdata, entity) => {
      if (cdata !== undefined) return cdata;
      const named = {lt: "<", gt: ">", amp: "&", quot: '"', apos: "'"};
      if (entity[0] !== "#") return named[entity.toLowerCase()];
      const code = entity[1] === "x" || entity[1] === "X" ?
          parseInt(entity.slice(2), 16) :
          parseInt(entity.slice(1), 10);
      return code <= 0x10FFFF ? String.fromCodePoint(code) : whole;
    });
  }

  // The markup inside the first element of `xml` with the local name
  // `name`, in any namespace prefix; null when there is none. Enough for the
  // service's replies, whose elements of interest hold text only or, for a
  // SOAP 1.2 fault's Reason, one element of text.
  function elementContent(xml, name) {
    const start = new RegExp("<(?:([\\w.-]+):)?" + name +
                             "(?=[\\s/>])[^>]*?(/?)>").exec(xml);
    if (!start) return null;
    if (start[2] === "/") return "";
    const tag = (start[1] ? start[1] + ":" : "") + name;
    const from = start.index + start[0].length;
    const end = xml.indexOf("</" + tag, from);
    if (end < 0) return null;
    return xml.slice(from, end);
  }

  function elementText(xml, name) {
    const content = elementContent(xml, name);
    return content === null ? null : decodeXmlText(content);
  }

  // Whether a print reply says that the receipt never reached the driver's
  // files, so that it cannot have printed. Replies without the entry (a
  // result sent again for a key, older services) do not say.
  function receiptNotHandedOver(body) {
    const header = elementContent(body, "Header");
    return header !== null &&
        elementText(header, "ReceiptHandedOver") === "false";
  }

  function isSoapXml(body) {
    return /^\s*</.test(body) &&
        /<(?:[\w.-]+:)?(Envelope|Fault|printResponse)[\s/>]/.test(body);
  }

  // What a reply of the service means: the outcome of a call that got an
  // HTTP reply with `status` and `body`.
  function classifyReply(status, body) {
    if (!isSoapXml(body)) {
      return {kind: "noUsableReply", status, body, why: "not SOAP XML",
              mayHavePrinted: true};
    }
    const result = elementText(body, "result");
    if (result !== null) {
      const failure = failureTexts.find((entry) => entry.pattern.test(result));
      const text = result.replace(/\\n/g, "\n");
      if (!failure) {
        return {kind: "printed", reply: text, mayHavePrinted: true};
      }
      return {kind: "notPrinted", failure: failure.failure, text,
              reason: failure.reason,
              mayHavePrinted:
                  failure.mayHavePrinted && !receiptNotHandedOver(body)};
    }
    const reason = elementContent(body, "Reason");
    const faultText = reason !== null ? elementText(reason, "Text") :
                                        elementText(body, "faultstring");
    if (faultText !== null) {
      if (status === stillPrintingStatus) {
        return {kind: "stillPrinting", faultText, mayHavePrinted: true};
      }
      if (status === 403 && faultText.startsWith(originRefusal)) {
        return {kind: "originNotAllowed",
                origin: faultText.slice(originRefusal.length),
                faultText, mayHavePrinted: false};
      }
      const faultCode = elementText(body, "faultcode") ??
          elementText(body, "Value") ?? "";
      return {kind: "refused", status, faultCode, faultText,
              mayHavePrinted: false};
    }
    return {kind: "noUsableReply", status, body,
            why: "neither a result nor a fault", mayHavePrinted: true};
  }

  // The permissions behind which a browser puts requests to the address
  // space `space`: the current names first, then the one name of the first
  // browsers that asked for it.
  function permissionNames(space) {
    if (space === "loopback") {
      return ["loopback-network", "local-network-access"];
    }
    if (space === "local") return ["local-network", "local-network-access"];
    return ["loopback-network", "local-network", "local-network-access"];
  }

  // What a call that got no HTTP reply means. `failure` is what fetch()
  // rejected with; `timedOut` tells whether the call's own time limit ended
  // it; `deniedPermission` is the name of a local network permission that
  // the browser holds denied for this page, or null; `mixedContent` tells
  // whether the page is https and the service plain http on an address
  // that is not this machine's.
  function classifyFailure(failure, facts) {
    const message = failure && failure.message ? failure.message :
                                                 String(failure);
    if (facts.timedOut) {
      return {kind: "timedOut", afterMs: facts.timeoutMs, mayHavePrinted: true};
    }
    if (facts.deniedPermission) {
      return {kind: "blockedByBrowser", rule: "localNetworkAccess",
              permission: facts.deniedPermission, message,
              mayHavePrinted: false};
    }
    if (facts.mixedContent) {
      return {kind: "blockedByBrowser", rule: "mixedContent", message,
              mayHavePrinted: false};
    }
    // A connection that broke after the receipt went out looks the same to
    // the page as one that was never made.
    return {kind: "unreachable", message, mayHavePrinted: true};
  }

  // How the browser holds the local network permissions for `space`:
  // `denied`, the name of one that it refuses this page, or null; `granted`,
  // whether it allows one.
  async function localNetworkPermission(space) {
    const held = {denied: null, granted: false};
    const permissions = typeof navigator === "object" && navigator.permissions;
    if (!permissions) return held;
    for (const name of permissionNames(space)) {
      try {
        const status = await permissions.query({name});
        if (status.state === "denied" && !held.denied) held.denied = name;
        if (status.state === "granted") held.granted = true;
      } catch (unknownName) {
        // This browser has no permission of that name.
      }
    }
    return held;
  }

  function isMixedContent(url) {
    if (typeof location !== "object" || location.protocol !== "https:") {
      return false;
    }
    try {
      const target = new URL(url);
      return target.protocol === "http:" &&
          !isLoopbackHost(target.hostname.toLowerCase());
    } catch (invalid) {
      return false;
    }
  }

  // Sends one receipt to `printer` (a COM port number) and resolves to its
  // outcome. `ticket` is ordinary text: its line breaks reach the driver as
  // line ends. Options: `service`, the service's address
  // (default "http://127.0.0.1:8080/"); `timeoutMs`, how long to wait for
  // the reply (default 90000; 0 waits without limit); `targetAddressSpace`,
  // "loopback", "local", null or "auto" (the default: from the address);
  // `idempotencyKey`, the call's key (default: a new random one). The
  // outcome carries the key, and `retry()`, which sends the same call with
  // the same key again.
  async function print(ticket, printer, options) {
    const chosen = printSettings(options);
    const request = printRequest(ticket, printer, chosen);
    const answer = await post(request.url, request.init, chosen.timeoutMs);
    const outcome = answer.outcome || classifyReply(answer.status, answer.body);
    outcome.idempotencyKey = chosen.idempotencyKey;
    outcome.retry = () => print(ticket, printer, chosen);
    return outcome;
  }

  function numberText(xml, name) {
    const text = elementText(xml, name);
    return text === null ? NaN : Number(text.trim());
  }

  // The printers of a status reply, each element's fields that are there.
  function printersOf(body) {
    const printers = [];
    const elements = /<printer>([\s\S]*?)<\/printer>/g;
    for (let found = elements.exec(body); found;
         found = elements.exec(body)) {
      const xml = found[1];
      const printer = {
        comPort: numberText(xml, "comPort"),
        state: elementText(xml, "state"),
        waiting: numberText(xml, "waiting"),
      };
      const owedSince = elementText(xml, "owedSince");
      if (owedSince !== null) printer.owedSince = owedSince;
      const awaitedFiles = elementText(xml, "awaitedFiles");
      if (awaitedFiles !== null) {
        printer.awaitedFiles = awaitedFiles.split(" ").filter(Boolean);
      }
      const lastAnswer = elementText(xml, "lastAnswer");
      if (lastAnswer !== null) printer.lastAnswer = lastAnswer;
      printers.push(printer);
    }
    return printers;
  }

  // What a reply to a status request means: the status, or the outcome of
  // a fault or of a reply that is not the service's, without the verdict on
  // a receipt that a status request never sends.
  function classifyStatusReply(status, body) {
    const response = isSoapXml(body) ?
        elementContent(body, "statusResponse") :
        null;
    if (response !== null) {
      return {kind: "status", version: elementText(response, "version"),
              printers: printersOf(response)};
    }
    const outcome = classifyReply(status, body);
    if (outcome.kind === "printed" || outcome.kind === "notPrinted") {
      return {kind: "noUsableReply", status, body,
              why: "a print reply to a status request"};
    }
    delete outcome.mayHavePrinted;
    return outcome;
  }

  // Asks the service for its version and what each configured printer does,
  // and resolves to that or to why it could not. Options: `service`,
  // `timeoutMs` (default 10000) and `targetAddressSpace`, as for print().
  async function status(options) {
    const chosen = settings(options, defaultStatusTimeoutMs);
    const answer = await post(
        chosen.service, requestInit(statusEnvelope(), chosen),
        chosen.timeoutMs);
    if (!answer.outcome) return classifyStatusReply(answer.status, answer.body);
    delete answer.outcome.mayHavePrinted;
    return answer.outcome;
  }

  // Posts a request and resolves to {status, body} for an HTTP reply, or to
  // {outcome} for a call that got none or whose reply broke off, within
  // `timeoutMs` (0: without limit).
  async function post(url, init, timeoutMs) {
    const abort = typeof AbortController === "function" ?
        new AbortController() :
        null;
    let timedOut = false;
    let timer = null;
    if (abort && timeoutMs > 0) {
      timer = setTimeout(() => {
        timedOut = true;
        abort.abort();
      }, timeoutMs);
    }
    if (abort) init.signal = abort.signal;
    let status = 0;
    try {
      const response = await fetch(url, init);
      status = response.status;
      return {status, body: await response.text()};
    } catch (failure) {
      if (status !== 0 && !timedOut) {
        return {outcome: {kind: "noUsableReply", status, body: "",
                          why: "the reply was cut short",
                          mayHavePrinted: true}};
      }
      const space = init.targetAddressSpace || addressSpaceOf(url);
      const held = timedOut ? {denied: null, granted: false} :
                              await localNetworkPermission(space);
      // A browser that grants local network access lets such a call past
      // its mixed-content block.
      return {outcome: classifyFailure(failure, {
        timedOut,
        timeoutMs,
        deniedPermission: held.denied,
        mixedContent: !held.granted && isMixedContent(url),
      })};
    } finally {
      if (timer !== null) clearTimeout(timer);
    }
  }

  return {
    print,
    status,
    newIdempotencyKey,
    printEnvelope,
    statusEnvelope,
    printRequest,
    requestHeaders,
    classifyReply,
    classifyStatusReply,
    classifyFailure,
    addressSpaceOf,
    permissionNames,
    defaultService,
    defaultTimeoutMs,
    defaultStatusTimeoutMs,
  };
});
