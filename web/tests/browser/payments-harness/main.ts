// A page with the payment services reachable from the test, which drives
// them against the loopback provider stand-ins.
import * as payments from "../../../src/services/payments";

Object.assign(window, { cvlPayments: payments });
document.title = "ready";
