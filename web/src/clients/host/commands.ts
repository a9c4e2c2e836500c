// The host's commands, one typed function each, named after the host's
// command table (`open_url_prefer_opera` → `openUrlPreferOpera`). Page
// modules call the host through these, never by a command name of their own.
//
// Every call rejects with the host's error text (a string), and outside the
// host with "not running inside the station host"; a call whose failures the
// page tells apart rejects instead with a HostCommandError, whose message is
// that same text and whose `code` is the failure's kind. Arguments a command
// marks optional may be left out; the host then uses its default.
import { invoke, invokeWithKind } from "./bridge";

/** A JSON object as the host writes it; its fields belong to the record. */
export type HostRecord = Record<string, unknown>;

// ---- Local orders and products ----------------------------------------------

/** The answer of `create_order_local_first`: the local id and the number given. */
export interface CreatedLocalOrder {
  order_id: string;
  order_number: string;
}

export function getProducts(): Promise<HostRecord[]> {
  return invoke("get_products");
}

export function getProductById(args: { productId: string }): Promise<HostRecord> {
  return invoke("get_product_by_id", args);
}

export function updateProductAvailability(args: { productId: string; isAvailable: boolean }): Promise<null> {
  return invoke("update_product_availability", args);
}

export function syncProductsFromBackend(): Promise<null> {
  return invoke("sync_products_from_backend");
}

export function getOrders(): Promise<HostRecord[]> {
  return invoke("get_orders");
}

/** `order` is the host's order record (see orders/hostOrder). */
export function createOrderLocalFirst(args: { order: HostRecord }): Promise<CreatedLocalOrder> {
  return invoke("create_order_local_first", args);
}

/** Answers the reservation's local id. */
export function createReservationLocalFirst(args: { reservation: HostRecord }): Promise<string> {
  return invoke("create_reservation_local_first", args);
}

export function updateOrderStatus(args: { orderId: string; status: string }): Promise<null> {
  return invoke("update_order_status", args);
}

/** Answers "WordPress sync successful". */
export function syncWithWordpress(args: {
  url: string;
  username: string;
  password: string;
}): Promise<string> {
  return invoke("sync_with_wordpress", args);
}

/** The pending and preparing orders the host holds in memory. */
export function getKitchenOrders(): Promise<HostRecord[]> {
  return invoke("get_kitchen_orders");
}

// ---- Sounds ------------------------------------------------------------------

export function playNotificationSound(): Promise<null> {
  return invoke("play_notification_sound");
}

export function startKitchenAlarm(): Promise<null> {
  return invoke("start_kitchen_alarm");
}

export function stopKitchenAlarm(): Promise<null> {
  return invoke("stop_kitchen_alarm");
}

// ---- The sync outbox ---------------------------------------------------------

/** One outbox row that is due. */
export interface SyncItem {
  id: string;
  entityId: string;
  entityType: string;
  action: string;
  /** The JSON text sent to the cloud. */
  payload: string;
  retries: number;
  maxRetries: number;
}

export interface SyncQueueStatus {
  pending: number;
  total: number;
  failed: number;
  synced: number;
}

export function triggerSyncNow(): Promise<null> {
  return invoke("trigger_sync_now");
}

export function getSyncQueueSize(): Promise<number> {
  return invoke("get_sync_queue_size");
}

export function getSyncQueueStatus(): Promise<SyncQueueStatus> {
  return invoke("get_sync_queue_status");
}

/** An outbox item the host gave up: the cloud refused it on every try. */
export interface FailedSyncItem {
  id: string;
  entityId: string;
  entityType: string;
  action: string;
  orderNumber: string | null;
  lastError: string;
}

/** The due items; with `failed`, the items the host gave up instead. */
export function listPendingSyncItems(args?: { limit?: number; failed?: false }): Promise<SyncItem[]>;
export function listPendingSyncItems(args: { failed: true }): Promise<FailedSyncItem[]>;
export function listPendingSyncItems(
  args: { limit?: number; failed?: boolean } = {},
): Promise<SyncItem[] | FailedSyncItem[]> {
  return invoke("list_pending_sync_items", args);
}

export function markSyncItemSynced(args: { id: string }): Promise<null> {
  return invoke("mark_sync_item_synced", args);
}

/** `unreachable`: the send did not reach the cloud, so the item keeps its retries. */
export function markSyncItemFailed(args: {
  id: string;
  error: string;
  unreachable?: boolean;
}): Promise<null> {
  return invoke("mark_sync_item_failed", args);
}

export function markSyncEntitySynced(args: { entityId: string; entityType: string }): Promise<null> {
  return invoke("mark_sync_entity_synced", args);
}

// ---- The print outbox --------------------------------------------------------

export interface PrintJob {
  id: string;
  orderId: string;
  orderNumber: string | null;
  template: string;
  /** The JSON text of the receipt request. */
  payload: string;
  status: string;
  retries: number;
  maxRetries: number;
  lastError: string | null;
}

/** Answers the job's id. */
export function enqueuePrintJob(args: {
  orderId: string;
  orderNumber?: string;
  template?: string;
  payload: string;
}): Promise<string> {
  return invoke("enqueue_print_job", args);
}

export function listPendingPrintJobs(args: { limit?: number } = {}): Promise<PrintJob[]> {
  return invoke("list_pending_print_jobs", args);
}

export function markPrintJobPrinted(args: { id: string }): Promise<null> {
  return invoke("mark_print_job_printed", args);
}

export function markPrintJobFailed(args: { id: string; error: string }): Promise<null> {
  return invoke("mark_print_job_failed", args);
}

// ---- The station itself ------------------------------------------------------

export interface StationPackage {
  id: string;
  mode: string;
  channel: string;
  productName: string;
  title: string;
}

export interface StationShortcuts {
  ok: boolean;
  created: number;
  startMenu: string;
  desktop: string;
  /** The titles of the stations given shortcuts. */
  stations: string[];
}

/** The program's command-line arguments. */
export function getArgs(): Promise<string[]> {
  return invoke("get_args");
}

export function getDeviceMode(): Promise<string> {
  return invoke("get_device_mode");
}

export function getStationPackage(): Promise<StationPackage> {
  return invoke("get_station_package");
}

export function ensureStationShortcuts(): Promise<StationShortcuts> {
  return invoke("ensure_station_shortcuts");
}

export function getAppVersion(): Promise<string> {
  return invoke("get_app_version");
}

// ---- Printing ----------------------------------------------------------------

/** `printerPort` names the printer; left out, the host picks it. */
export function printReceipt(args: { orderData: HostRecord; printerPort?: string }): Promise<null> {
  return invoke("print_receipt", args);
}

export function openCashDrawer(args: { printerPort?: string } = {}): Promise<null> {
  return invoke("open_cash_drawer", args);
}

export function printTestPage(args: { printerPort?: string } = {}): Promise<null> {
  return invoke("print_test_page", args);
}

export function resetPrinterCache(): Promise<null> {
  return invoke("reset_printer_cache");
}

export function listWindowsPrinters(): Promise<HostRecord[]> {
  return invoke("list_windows_printers");
}

export function scanEscposNetworkPrinters(): Promise<HostRecord[]> {
  return invoke("scan_escpos_network_printers");
}

export function scanPrinterPorts(): Promise<HostRecord[]> {
  return invoke("scan_printer_ports");
}

export function printBarcode(args: {
  barcodeData: string;
  barcodeType: string;
  labelWidth: number;
}): Promise<null> {
  return invoke("print_barcode", args);
}

export function printLabel(args: { labelData: HostRecord }): Promise<null> {
  return invoke("print_label", args);
}

// ---- Devices -----------------------------------------------------------------

/** One slot of the hardware status. */
export interface HardwareDevice {
  connected: boolean;
  name: string;
  driver: string | null;
  connection: string | null;
  status: "ready" | "disconnected" | "needs_driver";
  paper_level: number | null;
  last_print: string | null;
  last_opened: string | null;
  supported_cards: string[] | null;
  scan_mode: string | null;
}

export interface HardwareStatus {
  printer: HardwareDevice;
  cash_drawer: HardwareDevice;
  card_reader: HardwareDevice;
  pos_terminal: HardwareDevice | null;
  barcode_scanner: HardwareDevice;
  scale: HardwareDevice;
}

export interface CardInfo {
  card_number: string;
  card_type: string;
  expiry_date: string;
  holder_name: string;
}

export interface ScaleReading {
  weight: number;
  unit: string;
  stable: boolean;
  timestamp: string;
}

export interface PaymentResult {
  success: boolean;
  transaction_id: string | null;
  error: string | null;
  method: string;
  terminal: string | null;
  amount: number;
  timestamp: string;
}

export interface SerialConfig {
  port: string;
  baud_rate: number;
  data_bits?: number;
  stop_bits?: number;
  parity?: string;
  flow_control?: string;
  timeout_ms?: number;
}

/** `full` scans every device, not only the printers. */
export function checkHardwareStatus(args: { full?: boolean } = {}): Promise<HardwareStatus> {
  return invoke("check_hardware_status", args);
}

export function localAgentRun(args: { action: string }): Promise<HostRecord> {
  return invoke("local_agent_run", args);
}

export function localAgentRunMutation(args: { action: string }): Promise<HostRecord> {
  return invoke("local_agent_run_mutation", args);
}

export function localAgentListActions(): Promise<HostRecord[]> {
  return invoke("local_agent_list_actions");
}

export function scanBarcode(): Promise<string> {
  return invoke("scan_barcode");
}

export function readCard(): Promise<CardInfo> {
  return invoke("read_card");
}

export function readScaleWeight(): Promise<ScaleReading> {
  return invoke("read_scale_weight");
}

export function startContinuousBarcodeScanning(): Promise<null> {
  return invoke("start_continuous_barcode_scanning");
}

export function scanHardwareDevices(): Promise<HostRecord[]> {
  return invoke("scan_hardware_devices");
}

/** Answers "Driver installed successfully for …". */
export function installHardwareDriver(args: { deviceData: HostRecord }): Promise<string> {
  return invoke("install_hardware_driver", args);
}

export function autoInstallAllDrivers(): Promise<HostRecord> {
  return invoke("auto_install_all_drivers");
}

export function getDeviceRecommendations(args: { deviceType: string }): Promise<HostRecord[]> {
  return invoke("get_device_recommendations", args);
}

export function checkDriverStatus(): Promise<HostRecord> {
  return invoke("check_driver_status");
}

export function processTerminalPayment(args: {
  terminalId: string;
  /** Major units. */
  amount: number;
  orderId: string;
  offlineMode?: boolean;
}): Promise<PaymentResult> {
  return invoke("process_terminal_payment", args);
}

export function teyaCreatePayment(args: {
  accessToken: string;
  baseUrl: string;
  storeId: string;
  terminalId: string;
  amountMinor: number;
  currency: string;
  merchantReference: string;
  clientId?: string;
  clientSecret?: string;
  eposInstanceId?: string;
}): Promise<HostRecord> {
  return invoke("teya_create_payment", args);
}

export function teyaGetPayment(args: {
  accessToken: string;
  baseUrl: string;
  paymentRequestId: string;
  clientId?: string;
  clientSecret?: string;
}): Promise<HostRecord> {
  return invoke("teya_get_payment", args);
}

export function sendSerialCommand(args: { portName: string; command: string }): Promise<string> {
  return invoke("send_serial_command", args);
}

/** Rejects with a HostCommandError; "timeout" when no whole line came before the deadline. */
export function readSerialResponse(args: { portName: string; timeoutMs?: number }): Promise<string> {
  return invokeWithKind("read_serial_response", args);
}

/** `command` is the bytes to send. */
export function sendUsbCommand(args: {
  vendorId: number;
  productId: number;
  interface?: number;
  command: number[];
}): Promise<string> {
  return invoke("send_usb_command", args);
}

export function readUsbResponse(args: {
  vendorId: number;
  productId: number;
  timeoutMs?: number;
}): Promise<number[]> {
  return invoke("read_usb_response", args);
}

export function openSerialPort(args: { config: SerialConfig }): Promise<string> {
  return invoke("open_serial_port", args);
}

export function closeSerialPort(args: { portName: string }): Promise<string> {
  return invoke("close_serial_port", args);
}

export function getSystemMetrics(): Promise<HostRecord> {
  return invoke("get_system_metrics");
}

// ---- Files, updates and the program ------------------------------------------

/** The body's bytes, one number each. */
export function downloadFile(args: { url: string }): Promise<number[]> {
  return invoke("download_file", args);
}

/** `path` is inside the hot-update cache; answers the bytes. */
export function readHotUpdateFile(args: { path: string }): Promise<number[]> {
  return invoke("read_hot_update_file", args);
}

export function checkHotUpdateFileExists(args: { path: string }): Promise<boolean> {
  return invoke("check_hot_update_file_exists", args);
}

export function restartApp(): Promise<null> {
  return invoke("restart_app");
}

/** Answers "opera" or "default", the browser that opened it. */
export function openUrlPreferOpera(args: { url: string }): Promise<string> {
  return invoke("open_url_prefer_opera", args);
}

// ---- Windows -----------------------------------------------------------------

export interface MonitorEntry {
  index: number;
  name: string | null;
  width: number;
  height: number;
  primary: boolean;
}

export function closeWindow(): Promise<null> {
  return invoke("close_window");
}

export function toggleFullscreen(): Promise<null> {
  return invoke("toggle_fullscreen");
}

export function exitFullscreen(): Promise<null> {
  return invoke("exit_fullscreen");
}

export function enterFullscreen(): Promise<null> {
  return invoke("enter_fullscreen");
}

export function openCustomerDisplayWindow(): Promise<null> {
  return invoke("open_customer_display_window");
}

export function openCustomerMiniDisplayWindow(): Promise<null> {
  return invoke("open_customer_mini_display_window");
}

/** False when there is no second monitor. */
export function moveWindowToSecondaryMonitor(): Promise<boolean> {
  return invoke("move_window_to_secondary_monitor");
}

export function listMonitors(): Promise<MonitorEntry[]> {
  return invoke("list_monitors");
}

// ---- The LAN server ----------------------------------------------------------

export function startLocalWebsocketServer(args: {
  port: number;
  deviceName: string;
  deviceType: string;
  /** The restaurant's station key; without one every station is admitted. */
  stationKey?: string;
}): Promise<null> {
  // A HostCommandError; "already_running" when the port is held, by this
  // station's server or another process's.
  return invokeWithKind("start_local_websocket_server", args);
}

export function getLocalIpAddress(): Promise<string> {
  return invoke("get_local_ip_address");
}

/** `order` goes to every LAN client as it is. */
export function broadcastOrder(args: { order: unknown; source: string }): Promise<null> {
  return invoke("broadcast_order", args);
}

export function broadcastOrderStatusUpdate(args: { orderId: string; status: string }): Promise<null> {
  return invoke("broadcast_order_status_update", args);
}

// ---- Asked for, not (yet) in the host ---------------------------------------
// Today's host refuses these names like any unknown one; each caller carries
// on without them (unknown counts, the page's own encrypted copy).

export function getPrintQueueStatus(): Promise<HostRecord> {
  return invoke("get_print_queue_status");
}

export function getSecureKey(args: { key: string }): Promise<string> {
  return invoke("get_secure_key", args);
}

export function saveSecureKey(args: { key: string; value: string }): Promise<null> {
  return invoke("save_secure_key", args);
}

export function deleteSecureKey(args: { key: string }): Promise<null> {
  return invoke("delete_secure_key", args);
}
