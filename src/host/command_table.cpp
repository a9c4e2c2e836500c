#include "host/command_table.hpp"

namespace cvl {

const std::vector<CommandRow>& host_command_table() {
  // Matching order matters: the first equal name wins. The comment after a
  // row names the argument keys its body reads.
  static const std::vector<CommandRow> table = {
      {"get_products", "db", RunsOn::store},
      {"get_product_by_id", "db", RunsOn::store},            // productId
      {"update_product_availability", "db", RunsOn::store},  // productId, isAvailable
      {"sync_products_from_backend", "db", RunsOn::store},
      {"get_orders", "db", RunsOn::store},
      {"create_order_local_first", "db", RunsOn::store},        // order
      {"create_reservation_local_first", "db", RunsOn::store},  // reservation
      {"update_order_status", "db", RunsOn::store},             // orderId, status
      {"sync_with_wordpress", "", RunsOn::blocking},            // url, username, password
      {"get_kitchen_orders", "state", RunsOn::task},
      {"play_notification_sound", "", RunsOn::blocking},
      {"start_kitchen_alarm", "alarm", RunsOn::task},
      {"stop_kitchen_alarm", "alarm", RunsOn::task},
      {"trigger_sync_now", "db", RunsOn::blocking},
      {"get_sync_queue_size", "db", RunsOn::store},
      {"get_sync_queue_status", "db", RunsOn::store},
      {"list_pending_sync_items", "db", RunsOn::store},  // limit, failed
      {"mark_sync_item_synced", "db", RunsOn::store},    // id
      {"mark_sync_item_failed", "db", RunsOn::store},    // id, error, unreachable
      {"mark_sync_entity_synced", "db", RunsOn::store},  // entityId, entityType
      {"enqueue_print_job", "db", RunsOn::store},        // orderId, orderNumber, template, payload
      {"list_pending_print_jobs", "db", RunsOn::store},  // limit
      {"mark_print_job_printed", "db", RunsOn::store},   // id
      {"mark_print_job_failed", "db", RunsOn::store},    // id, error
      {"get_args", "", RunsOn::task},
      {"get_device_mode", "", RunsOn::task},
      {"get_station_package", "", RunsOn::task},
      {"ensure_station_shortcuts", "", RunsOn::blocking},
      {"print_receipt", "", RunsOn::blocking},     // orderData, printerPort
      {"open_cash_drawer", "", RunsOn::blocking},  // printerPort
      {"print_test_page", "", RunsOn::blocking},   // printerPort
      {"reset_printer_cache", "", RunsOn::main_thread},
      {"list_windows_printers", "", RunsOn::blocking},
      {"scan_escpos_network_printers", "", RunsOn::blocking},
      {"check_hardware_status", "", RunsOn::blocking},     // full
      {"local_agent_run", "", RunsOn::blocking},           // action
      {"local_agent_run_mutation", "", RunsOn::blocking},  // action
      {"local_agent_list_actions", "", RunsOn::main_thread},
      {"scan_barcode", "", RunsOn::blocking},
      {"read_card", "", RunsOn::blocking},
      {"read_scale_weight", "", RunsOn::blocking},
      {"start_continuous_barcode_scanning", "", RunsOn::blocking},
      {"print_barcode", "", RunsOn::blocking},  // barcodeData, barcodeType, labelWidth
      {"print_label", "", RunsOn::blocking},    // labelData
      {"scan_hardware_devices", "", RunsOn::blocking},
      {"install_hardware_driver", "", RunsOn::blocking},  // deviceData
      {"auto_install_all_drivers", "", RunsOn::blocking},
      {"get_device_recommendations", "", RunsOn::blocking},  // deviceType
      {"check_driver_status", "", RunsOn::blocking},
      {"scan_printer_ports", "", RunsOn::blocking},
      {"process_terminal_payment", "", RunsOn::blocking},  // terminalId, amount, orderId, offlineMode
      {"teya_create_payment", "", RunsOn::blocking},       // accessToken, baseUrl, storeId, terminalId, amountMinor,
                                                           // currency, merchantReference, clientId, clientSecret,
                                                           // eposInstanceId
      {"teya_get_payment", "", RunsOn::blocking},      // accessToken, baseUrl, paymentRequestId, clientId, clientSecret
      {"send_serial_command", "", RunsOn::blocking},   // portName, command
      {"read_serial_response", "", RunsOn::blocking},  // portName, timeoutMs
      {"send_usb_command", "", RunsOn::blocking},      // vendorId, productId, interface, command
      {"read_usb_response", "", RunsOn::blocking},     // vendorId, productId, timeoutMs
      {"open_serial_port", "", RunsOn::blocking},      // config
      {"close_serial_port", "", RunsOn::blocking},     // portName
      {"get_app_version", "", RunsOn::task},
      {"get_system_metrics", "", RunsOn::blocking},
      {"download_file", "", RunsOn::blocking},  // url, path?
      {"close_window", "", RunsOn::task},
      {"toggle_fullscreen", "", RunsOn::task},
      {"exit_fullscreen", "", RunsOn::task},
      {"enter_fullscreen", "", RunsOn::task},
      {"open_customer_display_window", "", RunsOn::task},
      {"open_customer_mini_display_window", "", RunsOn::task},
      {"move_window_to_secondary_monitor", "", RunsOn::task},
      {"list_monitors", "", RunsOn::task},
      {"start_local_websocket_server", "state", RunsOn::task},  // port, deviceName, deviceType, stationKey?
      {"get_local_ip_address", "", RunsOn::blocking},
      {"broadcast_order", "state", RunsOn::task},                // order, source
      {"broadcast_order_status_update", "state", RunsOn::task},  // orderId, status
      {"read_hot_update_file", "", RunsOn::task},                // path
      {"check_hot_update_file_exists", "", RunsOn::task},        // path
      {"restart_app", "", RunsOn::blocking},
      {"open_url_prefer_opera", "", RunsOn::main_thread},  // url
  };
  return table;
}

}  // namespace cvl
