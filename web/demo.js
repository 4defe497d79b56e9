// Posts the receipt form to the service as a SOAP 1.1 "ns:print" request and
// shows what came of it: printed, not printed (a failure text of the service
// or of the driver), refused (a SOAP fault) or no usable reply. The page may
// be opened with the form's fields in its query string (service, ticket,
// printer); "print=1" then sends the request at once.
"use strict";

// Result texts with which the service reports that nothing was printed; any
// other text is the driver's reply. The driver's own error texts begin with
// an error code: "E", three digits and a colon.
const failureTexts = [
  {pattern: /^Bad Com: /, reason: "no printer with that number is configured"},
  {pattern: /^ERROR: Vesk not ready!$/,
   reason: "the printer's driver is not ready or did not answer in time"},
  {pattern: /^ERROR$/, reason: "the driver's reply could not be awaited or found"},
  {pattern: /^Bad SR_(DATI|START|OUT\/SR_ERR): /,
   reason: "an exchange file in the driver's directory could not be written or read"},
  {pattern: /^E\d{3}:/, reason: "the driver reports an error"},
];

function escapeXml(text) {
  return text.replace(/&/g, "&amp;").replace(/</g, "&lt;")
      .replace(/>/g, "&gt;");
}

// The service takes a line end in a receipt as the two characters "\n".
function printEnvelope(ticket, printer) {
  return '<?xml version="1.0" encoding="UTF-8"?>' +
      '<SOAP-ENV:Envelope' +
      ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/"' +
      ' xmlns:ns="urn:Varnolt"><SOAP-ENV:Body><ns:print>' +
      "<ticket>" + escapeXml(ticket.replace(/\r?\n/g, "\\n")) + "</ticket>" +
      "<printer>" + escapeXml(printer.trim()) + "</printer>" +
      "</ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

function firstText(document, names) {
  for (const name of names) {
    const element = document.getElementsByTagNameNS("*", name)[0];
    if (element) return element.textContent;
  }
  return null;
}

// What a reply means: {state, verdict, text}.
function outcomeOf(status, body) {
  const reply = new DOMParser().parseFromString(body, "text/xml");
  if (body.trim() === "" ||
      reply.getElementsByTagName("parsererror").length > 0) {
    return {state: "error", text: body,
            verdict: "No usable reply (HTTP " + status + ", not SOAP XML)"};
  }
  const result = firstText(reply, ["result"]);
  if (result !== null) {
    const text = result.replace(/\\n/g, "\n");
    const failure = failureTexts.find((entry) => entry.pattern.test(result));
    if (failure) {
      return {state: "failed", text, verdict: "Not printed: " + failure.reason};
    }
    return {state: "printed", text, verdict: "Printed"};
  }
  const fault = firstText(reply, ["faultstring", "Text"]);
  if (fault !== null) {
    return {state: "fault", text: fault,
            verdict: "Refused by the service (HTTP " + status + ")"};
  }
  return {state: "error", text: body,
          verdict: "No usable reply (HTTP " + status + ", no result)"};
}

function show({state, verdict, text}) {
  document.getElementById("outcome").dataset.state = state;
  document.getElementById("verdict").textContent = verdict;
  document.getElementById("result").textContent = text;
}

// No SOAPAction header: the service's CORS answer does not allow it, and a
// browser would then refuse the call; the service does not need it. The
// button stays disabled until the reply is in, so that a double click
// prints once.
async function sendReceipt() {
  const button = document.getElementById("print");
  if (button.disabled) return;
  button.disabled = true;
  show({state: "sending", verdict: "Sending...", text: ""});
  try {
    const response = await fetch(document.getElementById("service").value, {
      method: "POST",
      headers: {"Content-Type": "text/xml; charset=utf-8"},
      body: printEnvelope(document.getElementById("ticket").value,
                          document.getElementById("printer").value),
    });
    show(outcomeOf(response.status, await response.text()));
  } catch (failure) {
    show({state: "error", verdict: "The service cannot be reached",
          text: failure.message});
  } finally {
    button.disabled = false;
  }
}

// The demo serves this page on the port after the service's.
function defaultService() {
  const port = parseInt(window.location.port, 10);
  if (window.location.protocol === "http:" && port > 1) {
    return "http://" + window.location.hostname + ":" + (port - 1) + "/";
  }
  return "http://127.0.0.1:8080/";
}

document.getElementById("receipt").addEventListener("submit", (event) => {
  event.preventDefault();
  sendReceipt();
});

const query = new URLSearchParams(window.location.search);
document.getElementById("service").value = defaultService();
for (const field of ["service", "ticket", "printer"]) {
  if (query.has(field)) document.getElementById(field).value = query.get(field);
}
if (query.get("print") === "1") sendReceipt();
