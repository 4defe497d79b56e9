// The pure parts of web/varnolt.js: the request it builds and what it makes
// of replies and of failed calls. The calls themselves run in the browser
// tests, against the real service.
"use strict";

const assert = require("node:assert/strict");
const path = require("node:path");
const test = require("node:test");

const varnolt = require(path.join(__dirname, "..", "..", "web", "varnolt.js"));

const soap11 = (body) =>
  '<?xml version="1.0" encoding="UTF-8"?>\n<SOAP-ENV:Envelope' +
  ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"' +
  ' xmlns:ns="urn:Varnolt"><SOAP-ENV:Body>' + body +
  "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";
const printResponse = (result) =>
  soap11("<ns:printResponse><result>" + result + "</result></ns:printResponse>");
const fault11 = (code, text) =>
  soap11("<SOAP-ENV:Fault><faultcode>" + code + "</faultcode><faultstring>" +
         text + "</faultstring></SOAP-ENV:Fault>");

test("the request carries the ticket with line-end escapes and XML escaped",
     () => {
  const envelope = varnolt.printEnvelope("Café <1> & \"2\"\nTotal\r\nEnd\r", 3);
  assert.equal(
      envelope,
      '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope' +
      ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"' +
      ' xmlns:ns="urn:Varnolt"><SOAP-ENV:Body><ns:print>' +
      '<ticket>Café &lt;1&gt; &amp; "2"\\nTotal\\nEnd\\n</ticket>' +
      "<printer>3</printer></ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>");
});

test("control characters go as character references, tab as it stands",
     () => {
  const envelope = varnolt.printEnvelope("\u001b@\tA\u0000", " 12 ");
  assert.match(envelope, /<ticket>&#27;@\tA&#0;<\/ticket><printer>12<\/printer>/);
});

test("header entries go into a SOAP Header before the Body", () => {
  const envelope = varnolt.printEnvelope("x", 1, "<k:Key xmlns:k=\"urn:k\">a</k:Key>");
  assert.match(envelope,
               /<SOAP-ENV:Header><k:Key xmlns:k="urn:k">a<\/k:Key><\/SOAP-ENV:Header><SOAP-ENV:Body>/);
  assert.doesNotMatch(varnolt.printEnvelope("x", 1), /Header/);
});

test("the request is a simple POST that the browser sends without asking",
     () => {
  const {url, init} = varnolt.printRequest("x", 1, {idempotencyKey: "k-1"});
  assert.equal(url, "http://127.0.0.1:8080/");
  assert.equal(init.method, "POST");
  assert.deepEqual(init.headers, {"Content-Type": "text/plain; charset=utf-8"});
  assert.equal(init.credentials, "omit");
  assert.equal(init.body, varnolt.printEnvelope(
      "x", 1, "<ns:IdempotencyKey>k-1</ns:IdempotencyKey>"));
});

test("every request carries an idempotency key, a new one unless given",
     () => {
  const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/;
  const first = varnolt.printRequest("x", 1);
  const second = varnolt.printRequest("x", 1);
  assert.match(first.idempotencyKey, uuid);
  assert.notEqual(first.idempotencyKey, second.idempotencyKey);
  assert.match(first.init.body, new RegExp(
      "<SOAP-ENV:Header><ns:IdempotencyKey>" + first.idempotencyKey +
      "</ns:IdempotencyKey></SOAP-ENV:Header>"));
  const given = varnolt.printRequest("x", 1, {idempotencyKey: 'a"<&'});
  assert.equal(given.idempotencyKey, 'a"<&');
  assert.match(given.init.body,
               /<ns:IdempotencyKey>a"&lt;&amp;<\/ns:IdempotencyKey>/);
});

test("the target address space follows the service's address", () => {
  const cases = [
    ["http://127.0.0.1:8080/", "auto", "loopback"],
    ["http://127.10.0.1:8080/", "auto", "loopback"],
    ["https://localhost:8443/", "auto", "loopback"],
    ["http://[::1]:8080/", "auto", "loopback"],
    ["http://192.168.1.20:8080/", "auto", "local"],
    ["http://10.0.0.5/", "auto", "local"],
    ["http://172.16.0.1/", "auto", "local"],
    ["http://172.32.0.1/", "auto", undefined],
    ["http://till1.local:8080/", "auto", "local"],
    ["http://[fd00::1]:8080/", "auto", "local"],
    ["https://till1.shop.example/", "auto", undefined],
    ["http://192.168.1.20:8080/", null, undefined],
    ["https://till1.shop.example/", "local", "local"],
  ];
  for (const [service, targetAddressSpace, expected] of cases) {
    const {url, init} =
        varnolt.printRequest("x", 1, {service, targetAddressSpace});
    assert.equal(url, service);
    assert.equal(init.targetAddressSpace, expected, service);
  }
});

test("a result is printed or names why it was not", () => {
  const cases = [
    ["OK 1\\nCoffee\\nTotal", {kind: "printed", reply: "OK 1\nCoffee\nTotal",
                               mayHavePrinted: true}],
    ["", {kind: "printed", reply: "", mayHavePrinted: true}],
    ["Bad Com: 009", {kind: "notPrinted", failure: "unknownPrinter",
                      text: "Bad Com: 009",
                      reason: "no printer with that number is configured",
                      mayHavePrinted: false}],
    ["ERROR: Vesk not ready!", {kind: "notPrinted", failure: "driverNotReady",
                                text: "ERROR: Vesk not ready!",
                                reason: "the printer's driver is not ready " +
                                        "or did not answer in time",
                                mayHavePrinted: true}],
    ["ERROR", {kind: "notPrinted", failure: "noDriverReply", text: "ERROR",
               reason: "the driver's reply could not be awaited or found",
               mayHavePrinted: true}],
    ["Bad SR_START: /srv/v/SR_START.001",
     {kind: "notPrinted", failure: "exchangeFile",
      text: "Bad SR_START: /srv/v/SR_START.001",
      reason: "an exchange file in the driver's directory could not be " +
              "written",
      mayHavePrinted: false}],
    ["Bad SR_OUT/SR_ERR: C:\\V\\SR_OUT.001",
     {kind: "notPrinted", failure: "replyFile",
      text: "Bad SR_OUT/SR_ERR: C:\\V\\SR_OUT.001",
      reason: "the driver's reply file could not be read",
      mayHavePrinted: true}],
    ["E042: paper out\\nreplace roll",
     {kind: "notPrinted", failure: "driverError",
      text: "E042: paper out\nreplace roll",
      reason: "the driver reports an error", mayHavePrinted: false}],
    // Texts that only resemble a failure are the driver's reply.
    ["ERROR: Vesk not ready!!", {kind: "printed",
                                 reply: "ERROR: Vesk not ready!!",
                                 mayHavePrinted: true}],
    ["OK E042:", {kind: "printed", reply: "OK E042:", mayHavePrinted: true}],
    ["UNKNOWN: the receipt may have printed; the service stopped before the " +
     "driver's reply",
     {kind: "notPrinted", failure: "interrupted",
      text: "UNKNOWN: the receipt may have printed; the service stopped " +
            "before the driver's reply",
      reason: "the service stopped while this receipt was being printed",
      mayHavePrinted: true}],
  ];
  for (const [result, expected] of cases) {
    assert.deepEqual(varnolt.classifyReply(200, printResponse(result)),
                     expected, result);
  }
});

test("the result's references and entities are decoded", () => {
  const outcome = varnolt.classifyReply(
      200, printResponse("Caf\u00e9 &lt;&amp;&gt; &#x80;&#xD;&#xA;&quot;"));
  assert.equal(outcome.reply, "Caf\u00e9 <&> \u0080\r\n\"");
  // An empty result written as one tag, and a result with attributes.
  assert.equal(varnolt.classifyReply(
      200, soap11("<ns:printResponse><result/></ns:printResponse>")).reply, "");
  assert.equal(varnolt.classifyReply(
      200, soap11('<ns:printResponse><ns:result xsi:type="xsd:string">a' +
                  "</ns:result></ns:printResponse>")).reply, "a");
});

test("faults are refusals, the origin's refusal an outcome of its own", () => {
  const soap12Fault = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      '<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://www.w3.org/2003/05/soap-envelope">' +
      "<SOAP-ENV:Body><SOAP-ENV:Fault><SOAP-ENV:Code><SOAP-ENV:Value>" +
      "SOAP-ENV:Sender</SOAP-ENV:Value></SOAP-ENV:Code><SOAP-ENV:Reason>" +
      '<SOAP-ENV:Text xml:lang="en">Method &apos;&amp;lt;x&apos; not implemented' +
      "</SOAP-ENV:Text></SOAP-ENV:Reason></SOAP-ENV:Fault></SOAP-ENV:Body>" +
      "</SOAP-ENV:Envelope>\r\n";
  const bareFault = '<?xml version="1.0" encoding="UTF-8"?>\n' +
      '<SOAP-ENV:Fault xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">' +
      "<faultcode>SOAP-ENV:Client</faultcode>" +
      "<faultstring>HTTP GET method not implemented</faultstring>" +
      "</SOAP-ENV:Fault>";
  const cases = [
    [500, fault11("SOAP-ENV:Client", "Data required for operation"),
     {kind: "refused", status: 500, faultCode: "SOAP-ENV:Client",
      faultText: "Data required for operation", mayHavePrinted: false}],
    [400, soap12Fault,
     {kind: "refused", status: 400, faultCode: "SOAP-ENV:Sender",
      faultText: "Method '&lt;x' not implemented", mayHavePrinted: false}],
    [405, bareFault,
     {kind: "refused", status: 405, faultCode: "SOAP-ENV:Client",
      faultText: "HTTP GET method not implemented", mayHavePrinted: false}],
    [403, fault11("SOAP-ENV:Client", "Origin not allowed: https://shop.example"),
     {kind: "originNotAllowed", origin: "https://shop.example",
      faultText: "Origin not allowed: https://shop.example",
      mayHavePrinted: false}],
    // A retry whose first call with the same key still prints.
    [409, fault11("SOAP-ENV:Client", "Idempotency-Key \"k\" belongs to a " +
                  "print that still runs; try again later for its result"),
     {kind: "stillPrinting",
      faultText: "Idempotency-Key \"k\" belongs to a print that still runs; " +
                 "try again later for its result",
      mayHavePrinted: true}],
    [422, fault11("SOAP-ENV:Client", "Idempotency-Key \"k\" was first sent " +
                  "with another ticket or printer; nothing printed"),
     {kind: "refused", status: 422, faultCode: "SOAP-ENV:Client",
      faultText: "Idempotency-Key \"k\" was first sent with another ticket " +
                 "or printer; nothing printed",
      mayHavePrinted: false}],
    // Only the service's 403 is the origin's refusal.
    [500, fault11("SOAP-ENV:Client", "Origin not allowed: x"),
     {kind: "refused", status: 500, faultCode: "SOAP-ENV:Client",
      faultText: "Origin not allowed: x", mayHavePrinted: false}],
  ];
  for (const [status, body, expected] of cases) {
    assert.deepEqual(varnolt.classifyReply(status, body), expected,
                     expected.faultText);
  }
});

test("a reply that is not the service's is no usable reply", () => {
  const cases = [
    [501, "<!DOCTYPE HTML>\n<html><body>Unsupported method</body></html>",
     "not SOAP XML"],
    [200, "", "not SOAP XML"],
    [200, "OK", "not SOAP XML"],
    [200, soap11("<ns:other>1</ns:other>"), "neither a result nor a fault"],
  ];
  for (const [status, body, why] of cases) {
    assert.deepEqual(varnolt.classifyReply(status, body),
                     {kind: "noUsableReply", status, body, why,
                      mayHavePrinted: true}, body);
  }
});

test("a call without reply is timed out, blocked or unreachable", () => {
  const failed = new TypeError("Failed to fetch");
  const cases = [
    [{timedOut: true, timeoutMs: 5000, deniedPermission: "loopback-network"},
     {kind: "timedOut", afterMs: 5000, mayHavePrinted: true}],
    [{timedOut: false, deniedPermission: "loopback-network",
      mixedContent: true},
     {kind: "blockedByBrowser", rule: "localNetworkAccess",
      permission: "loopback-network", message: "Failed to fetch",
      mayHavePrinted: false}],
    [{timedOut: false, deniedPermission: null, mixedContent: true},
     {kind: "blockedByBrowser", rule: "mixedContent",
      message: "Failed to fetch", mayHavePrinted: false}],
    [{timedOut: false, deniedPermission: null, mixedContent: false},
     {kind: "unreachable", message: "Failed to fetch", mayHavePrinted: true}],
  ];
  for (const [facts, expected] of cases) {
    assert.deepEqual(varnolt.classifyFailure(failed, facts), expected,
                     expected.kind);
  }
});

test("the permissions asked about follow the address space", () => {
  assert.deepEqual(varnolt.permissionNames("loopback"),
                   ["loopback-network", "local-network-access"]);
  assert.deepEqual(varnolt.permissionNames("local"),
                   ["local-network", "local-network-access"]);
  assert.deepEqual(varnolt.permissionNames(null),
                   ["loopback-network", "local-network", "local-network-access"]);
});

test("a failed call whose receipt was not handed over cannot have printed",
     () => {
  const withHeader = (entry, result) => printResponse(result).replace(
      "<SOAP-ENV:Body>",
      "<SOAP-ENV:Header>" + entry + "</SOAP-ENV:Header><SOAP-ENV:Body>");
  const handedOver = (value) =>
    "<ns:ReceiptHandedOver>" + value + "</ns:ReceiptHandedOver>";
  const cases = [
    ["no entry", printResponse("ERROR: Vesk not ready!"), true],
    ["written", withHeader(handedOver("true"), "ERROR: Vesk not ready!"), true],
    ["not written", withHeader(handedOver("false"), "ERROR: Vesk not ready!"),
     false],
    ["not written, no reply file", withHeader(handedOver("false"), "ERROR"),
     false],
    // A failure that never prints stays so, whatever the entry says.
    ["driver error", withHeader(handedOver("true"), "E001: paper"), false],
    // The entry counts only in the SOAP Header.
    ["in the result text",
     printResponse("ERROR: Vesk not ready!").replace(
         "<result>", "<x>" + handedOver("false") + "</x><result>"),
     true],
  ];
  for (const [name, body, mayHavePrinted] of cases) {
    assert.equal(varnolt.classifyReply(200, body).mayHavePrinted,
                 mayHavePrinted, name);
  }
});

test("a status reply lists each printer with the fields it has", () => {
  assert.equal(
      varnolt.statusEnvelope(),
      '<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope' +
      ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"' +
      ' xmlns:ns="urn:Varnolt"><SOAP-ENV:Body><ns:status/>' +
      "</SOAP-ENV:Body></SOAP-ENV:Envelope>");
  const reply = soap11(
      "<ns:statusResponse><version>1.0.0</version><printers>" +
      "<printer><comPort>1</comPort><state>ready</state><waiting>0</waiting>" +
      "<lastAnswer>2027-01-03T12:00:00.000Z</lastAnswer></printer>" +
      "<printer><comPort>2</comPort><state>printing</state>" +
      "<waiting>3</waiting><owedSince>2027-01-03T11:00:00.000Z</owedSince>" +
      "<awaitedFiles>ZADUVUZ.002 SR_ERR.002</awaitedFiles></printer>" +
      "</printers></ns:statusResponse>");
  assert.deepEqual(varnolt.classifyStatusReply(200, reply), {
    kind: "status",
    version: "1.0.0",
    printers: [
      {comPort: 1, state: "ready", waiting: 0,
       lastAnswer: "2027-01-03T12:00:00.000Z"},
      {comPort: 2, state: "printing", waiting: 3,
       owedSince: "2027-01-03T11:00:00.000Z",
       awaitedFiles: ["ZADUVUZ.002", "SR_ERR.002"]},
    ],
  });
  assert.deepEqual(
      varnolt.classifyStatusReply(
          403, fault11("SOAP-ENV:Client", "Origin not allowed: https://x")),
      {kind: "originNotAllowed", origin: "https://x",
       faultText: "Origin not allowed: https://x"});
  assert.equal(varnolt.classifyStatusReply(501, "<html>").kind,
               "noUsableReply");
});
