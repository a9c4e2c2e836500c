// A recording stand-in for the host: the local store commands over an
// in-memory outbox, and the print commands over an in-memory print-job queue
// that keeps the host's rules (oldest first, five failures at most).
// Self-contained (no imports, no outer names) so a browser test can inject
// it with page.addInitScript before the page's scripts run.
export interface FakeSyncRow {
  id: string;
  entityId: string;
  entityType: string;
  action: string;
  payload: string;
  retries: number;
  maxRetries: number;
  lastError: string | null;
  dueAt: number;
}

export interface FakePrintJob {
  id: string;
  orderId: string;
  orderNumber: string | null;
  template: string;
  payload: string;
  status: "pending" | "printed" | "failed";
  retries: number;
  maxRetries: number;
  lastError: string | null;
}

export interface FakePrinter {
  name: string;
  port: string;
  driver?: string;
  connection: string;
}

export interface FakeHostState {
  rows: FakeSyncRow[];
  orders: Record<string, unknown>[];
  printJobs: FakePrintJob[];
  /** Every `print_receipt` that printed: its request and port. */
  receipts: { orderData: Record<string, unknown>; printerPort: string | null }[];
  /** Every `print_test_page` port. */
  testPages: string[];
  printers: FakePrinter[];
  networkPrinters: FakePrinter[];
  /** While true every `print_receipt` fails as a printer that is off. */
  printerOff: boolean;
  /** Ports whose printer is off: `print_receipt` to them fails. */
  offPorts: string[];
  calls: { name: string; args: Record<string, unknown> }[];
  /** Command name → number of further calls to refuse with "fake failure". */
  failNext: Record<string, number>;
  /** Every `open_cash_drawer` port (null when the host was left to search). */
  drawerKicks: (string | null)[];
}

export interface FakeHostOptions {
  /** Honour the host's retry delay; off lets a test retry at once. */
  backoff?: boolean;
  /** Give the bridge an HTTP facility that uses the page's fetch. */
  http?: boolean;
  printers?: FakePrinter[];
  networkPrinters?: FakePrinter[];
  /** The receipt printer `check_hardware_status` reports, when there is one. */
  receiptPrinter?: { name: string; connection: string };
}

export function installFakeHost(options: FakeHostOptions = {}): FakeHostState {
  const state: FakeHostState = {
    rows: [],
    orders: [],
    printJobs: [],
    receipts: [],
    testPages: [],
    printers: options.printers ?? [],
    networkPrinters: options.networkPrinters ?? [],
    printerOff: false,
    offPorts: [],
    calls: [],
    failNext: {},
    drawerKicks: [],
  };
  let counter = 0;
  // Unique across pages too: the cloud takes a repeated local id as the same order.
  const run = Math.floor(Math.random() * 0xffffffff)
    .toString(16)
    .padStart(8, "0");
  const newId = () => run + "-0000-4000-8000-" + String(++counter).padStart(12, "0");
  const UNREACHABLE = "Cloud unreachable, kept for retry: ";
  let outageFailures = 0;
  const releaseOutage = () => {
    outageFailures = 0;
    for (const r of state.rows)
      if (r.retries < r.maxRetries && r.lastError?.startsWith(UNREACHABLE) && r.dueAt > Date.now())
        r.dueAt = 0;
  };
  const due = () => state.rows.filter((r) => r.dueAt <= Date.now() && r.retries < r.maxRetries);
  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    create_order_local_first(args) {
      const order = args.order as Record<string, unknown>;
      // The host's reader: whole non-negative numbers only.
      const whole = (v: unknown) => typeof v === "number" && Number.isInteger(v) && v >= 0;
      if (order.table_number !== null && !whole(order.table_number)) throw "invalid type: table_number";
      for (const item of order.items as Record<string, unknown>[]) {
        if (!whole(item.quantity)) throw "invalid type: quantity";
      }
      const id = (order.id as string) || newId();
      if (state.orders.some((o) => o.id === id))
        throw "DB insert failed: UNIQUE constraint failed: orders.id";
      const number =
        (order.order_number as string) ||
        "ORD-" +
          id
            .replace(/[^A-Za-z0-9]/g, "")
            .slice(0, 6)
            .toUpperCase();
      state.orders.push({ ...order, id, order_number: number });
      const payload = {
        id,
        order_number: number,
        table_number: order.table_number ?? null,
        customer_name: order.customer_name ?? null,
        customer_phone: order.customer_phone ?? null,
        customer_address: order.customer_address ?? null,
        items: order.items,
        total: order.total,
        total_amount: order.total,
        status: "pending",
        source: (order.source as string) || "pos",
        order_type: order.order_type ?? null,
        payment_method: order.payment_method ?? null,
        payment_status: order.payment_status ?? "unpaid",
        client_order_id: id,
        staff_member: order.staff_member ?? null,
        created_at: order.created_at,
        updated_at: order.updated_at,
        customer_email: order.customer_email ?? null,
        notes: order.notes ?? order.special_notes ?? null,
      };
      state.rows.push({
        id: newId(),
        entityId: id,
        entityType: "order",
        action: "create",
        payload: JSON.stringify(payload),
        retries: 0,
        maxRetries: 3,
        lastError: null,
        dueAt: 0,
      });
      return { order_id: id, order_number: number };
    },
    list_pending_sync_items(args) {
      if (args.failed === true)
        return state.rows
          .filter((r) => r.retries >= r.maxRetries)
          .map(({ id, entityId, entityType, action, lastError }) => ({
            id,
            entityId,
            entityType,
            action,
            orderNumber:
              (state.orders.find((o) => o.id === entityId)?.order_number as string | undefined) ?? null,
            lastError: lastError ?? "",
          }));
      const limit = typeof args.limit === "number" ? args.limit : 25;
      return due()
        .slice(0, limit)
        .map(({ id, entityId, entityType, action, payload, retries, maxRetries }) => ({
          id,
          entityId,
          entityType,
          action,
          payload,
          retries,
          maxRetries,
        }));
    },
    mark_sync_item_synced(args) {
      state.rows = state.rows.filter((r) => r.id !== args.id);
      releaseOutage();
      return null;
    },
    mark_sync_item_failed(args) {
      const row = state.rows.find((r) => r.id === args.id);
      if (!row) return null;
      if (args.unreachable === true) {
        // The host's rule: no retry spent, a wait capped at 45 s.
        const wait = Math.min(45, Math.pow(2, Math.min(10, outageFailures++))) * 1000;
        row.lastError = UNREACHABLE + String(args.error);
        row.dueAt = options.backoff === false ? 0 : Date.now() + wait;
        return null;
      }
      const delay = Math.pow(2, Math.min(10, row.retries)) * 1000;
      row.retries += 1;
      row.lastError = String(args.error);
      row.dueAt = options.backoff === false ? 0 : Date.now() + delay;
      return null;
    },
    print_receipt(args) {
      const data = args.orderData as Record<string, unknown>;
      // The host's reader: the required fields and whole numbers.
      for (const key of [
        "order_number",
        "date",
        "time",
        "restaurant_name",
        "customer_name",
        "items",
        "payment_method",
      ]) {
        if (data[key] === undefined || data[key] === null)
          throw "Invalid order data: missing field `" + key + "`";
      }
      for (const key of ["title_font_scale", "body_font_scale", "number_of_people"]) {
        const v = data[key];
        if (v !== undefined && v !== null && !(typeof v === "number" && Number.isInteger(v) && v >= 0))
          throw "Invalid order data: invalid type: " + key;
      }
      if (state.printerOff || state.offPorts.includes(String(args.printerPort)))
        throw "Ethernet printer connect failed (" + String(args.printerPort) + "): Connection refused";
      state.receipts.push({ orderData: data, printerPort: (args.printerPort as string | undefined) ?? null });
      return null;
    },
    print_test_page(args) {
      state.testPages.push(String(args.printerPort ?? ""));
      return null;
    },
    list_windows_printers() {
      return state.printers;
    },
    scan_escpos_network_printers() {
      return state.networkPrinters;
    },
    enqueue_print_job(args) {
      const id = newId();
      state.printJobs.push({
        id,
        orderId: String(args.orderId),
        orderNumber: (args.orderNumber as string | null | undefined) ?? null,
        template: (args.template as string | undefined) || "POS",
        payload: String(args.payload),
        status: "pending",
        retries: 0,
        maxRetries: 5,
        lastError: null,
      });
      return id;
    },
    list_pending_print_jobs(args) {
      const asked = typeof args.limit === "number" ? args.limit : 20;
      const limit = Math.min(100, Math.max(1, asked));
      return state.printJobs
        .filter((j) => j.status !== "printed" && j.retries < j.maxRetries)
        .slice(0, limit)
        .map((j) => ({ ...j }));
    },
    mark_print_job_printed(args) {
      const job = state.printJobs.find((j) => j.id === args.id);
      if (job) {
        job.status = "printed";
        job.lastError = null;
      }
      return null;
    },
    mark_print_job_failed(args) {
      const job = state.printJobs.find((j) => j.id === args.id);
      if (job) {
        job.status = "failed";
        job.retries += 1;
        job.lastError = String(args.error);
      }
      return null;
    },
    get_sync_queue_status() {
      const failed = state.rows.filter((r) => r.retries >= r.maxRetries).length;
      return { pending: state.rows.length - failed, total: state.rows.length, failed, synced: 0 };
    },
    check_hardware_status() {
      const slot = (name: string, found?: { name: string; connection: string }) => ({
        connected: found !== undefined,
        name: found?.name ?? name,
        driver: null,
        connection: found?.connection ?? null,
        status: found ? "ready" : "disconnected",
        paper_level: null,
        last_print: null,
        last_opened: null,
        supported_cards: null,
        scan_mode: null,
      });
      const printer = options.receiptPrinter;
      return {
        printer: slot("Receipt Printer", printer),
        cash_drawer: slot("Cash Drawer", printer && { name: "Cash Drawer", connection: "printer" }),
        card_reader: slot("Card Reader"),
        pos_terminal: null,
        barcode_scanner: slot("Barcode Scanner"),
        scale: slot("Scale"),
      };
    },
    open_cash_drawer(args) {
      state.drawerKicks.push((args.printerPort as string | null | undefined) ?? null);
      return null;
    },
    mark_sync_entity_synced(args) {
      state.rows = state.rows.filter(
        (r) => !(r.entityId === args.entityId && r.entityType === args.entityType && r.action === "create"),
      );
      releaseOutage();
      return null;
    },
  };
  const bridge: {
    invoke(name: string, args?: Record<string, unknown>): Promise<unknown>;
    http?: { fetch(request: Record<string, unknown>): Promise<unknown> };
  } = {
    invoke: async (name, args = {}) => {
      state.calls.push({ name, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
      if ((state.failNext[name] ?? 0) > 0) {
        state.failNext[name] -= 1;
        throw "fake failure";
      }
      const command = commands[name];
      if (!command) throw "command " + name + " not found";
      return command(args);
    },
  };
  if (options.http) {
    bridge.http = {
      fetch: async (request) => {
        const response = await fetch(request.url as string, {
          method: request.method as string,
          headers: request.headers as Record<string, string>,
          body: request.body !== undefined ? JSON.stringify(request.body) : undefined,
        });
        return { status: response.status, statusText: response.statusText, data: await response.text() };
      },
    };
  }
  const target = window as unknown as { __CVL_HOST__: unknown; __fakeHost: FakeHostState };
  target.__CVL_HOST__ = bridge;
  target.__fakeHost = state;
  return state;
}
