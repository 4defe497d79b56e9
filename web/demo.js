// Posts the receipt form to the service as a SOAP 1.1 "ns:print" request and
// shows the text the service gives back. The page may be opened with the
// form's fields in its query string (service, ticket, printer); "print=1"
// then sends the request at once.
"use strict";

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
      "<printer>" + String(parseInt(printer, 10) || 0) + "</printer>" +
      "</ns:print></SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The result text of a reply, with its "\n" escapes shown as line ends, or
// the fault text when the service refused the request.
function replyText(xml) {
  const reply = new DOMParser().parseFromString(xml, "text/xml");
  const result = reply.getElementsByTagNameNS("*", "result")[0];
  if (result) return result.textContent.replace(/\\n/g, "\n");
  for (const name of ["faultstring", "Text"]) {
    const element = reply.getElementsByTagNameNS("*", name)[0];
    if (element) return element.textContent;
  }
  return xml;
}

function show(state, text) {
  const result = document.getElementById("result");
  result.textContent = text;
  result.dataset.state = state;
}

// No SOAPAction header: the service's CORS answer does not allow it, and a
// browser would then refuse the call; the service does not need it.
async function sendReceipt() {
  const service = document.getElementById("service").value;
  const ticket = document.getElementById("ticket").value;
  const printer = document.getElementById("printer").value;
  show("sending", "Sending...");
  try {
    const response = await fetch(service, {
      method: "POST",
      headers: {"Content-Type": "text/xml; charset=utf-8"},
      body: printEnvelope(ticket, printer),
    });
    const text = replyText(await response.text());
    show(response.ok ? "done" : "fault", text);
  } catch (failure) {
    show("error", "The service cannot be reached: " + failure.message);
  }
}

document.getElementById("receipt").addEventListener("submit", (event) => {
  event.preventDefault();
  sendReceipt();
});

const query = new URLSearchParams(window.location.search);
for (const field of ["service", "ticket", "printer"]) {
  if (query.has(field)) document.getElementById(field).value = query.get(field);
}
if (query.get("print") === "1") sendReceipt();
