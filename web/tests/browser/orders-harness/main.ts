// A page with the fake host outbox in place of the station host and the
// order modules reachable from the test.
import { installFakeHost } from "../../fakeHostOutbox";
import { createOrder } from "../../../src/services/orders/createOrder";
import { startOutboxDrain, triggerSyncQueueDrain } from "../../../src/services/orders/syncQueueDrain";

const host = installFakeHost({ http: true, backoff: false });
Object.assign(window, { cvlOrders: { host, createOrder, startOutboxDrain, triggerSyncQueueDrain } });
document.title = "ready";
