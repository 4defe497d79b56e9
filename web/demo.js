// Prints the receipt form through Varnolt.print() (varnolt.js) and shows its
// outcome in words and colour. The page may be opened with the form's
// fields in its query string (service, ticket, printer); "print=1" then
// sends the receipt at once.
"use strict";

// What the page shows for each outcome of Varnolt.print(): a state, which
// colours it, a verdict and a text.
function shownOutcome(outcome) {
  switch (outcome.kind) {
    case "printed":
      return {state: "printed", verdict: "Printed", text: outcome.reply};
    case "notPrinted":
      return {state: "failed", verdict: "Not printed: " + outcome.reason,
              text: outcome.text};
    case "refused":
      return {state: "fault",
              verdict: "Refused by the service (HTTP " + outcome.status + ")",
              text: outcome.faultText};
    case "stillPrinting":
      return {state: "error",
              verdict: "Still printing: the first call with this key has " +
                  "not ended yet",
              text: outcome.faultText};
    case "originNotAllowed":
      return {state: "fault",
              verdict: "This page's origin may not print on this service",
              text: outcome.faultText};
    case "blockedByBrowser":
      return {state: "error",
              verdict: outcome.rule === "localNetworkAccess" ?
                  "Blocked by the browser: local network access is not " +
                      "allowed for this page" :
                  "Blocked by the browser: an https page may not call " +
                      "plain http on another machine",
              text: outcome.message};
    case "timedOut":
      return {state: "error",
              verdict: "No reply in time: the receipt may still print",
              text: "No reply within " + outcome.afterMs + " ms"};
    case "noUsableReply":
      return {state: "error",
              verdict: "No usable reply (HTTP " + outcome.status + ", " +
                  outcome.why + ")",
              text: outcome.body};
    default:
      return {state: "error", verdict: "The service cannot be reached",
              text: outcome.message};
  }
}

function show({state, verdict, text}) {
  document.getElementById("outcome").dataset.state = state;
  document.getElementById("verdict").textContent = verdict;
  document.getElementById("result").textContent = text;
}

// The button stays disabled until the outcome is in, so that a double
// click prints once.
async function sendReceipt() {
  const button = document.getElementById("print");
  if (button.disabled) return;
  button.disabled = true;
  show({state: "sending", verdict: "Sending...", text: ""});
  const outcome = await Varnolt.print(
      document.getElementById("ticket").value,
      document.getElementById("printer").value,
      {service: document.getElementById("service").value});
  show(shownOutcome(outcome));
  button.disabled = false;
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
