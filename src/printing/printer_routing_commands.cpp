/*
 * Binds command names to the printing functions. The handlers keep no state of their own: they
 * read named arguments from the context, call the function and turn its outcome into a JSON
 * result. Receipts and test pages take an optional port from the caller, while barcodes and labels
 * go to the fixed printer from default_label_printer.
 */
#include "printing/printer_routing_commands.hpp"

#include "common/command_answer.hpp"
#include "printing/barcode_label.hpp"
#include "printing/printer_discovery.hpp"
#include "printing/printer_port_cache.hpp"
#include "printing/printer_port_list.hpp"
#include "printing/printer_transport.hpp"
#include "printing/receipt_routing.hpp"
#include "printing/test_page.hpp"

namespace cvl {

void register_printer_routing_commands(CommandRegistry& registry) {
  registry.define("print_receipt", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(order_data, ctx.arg<json>("orderData"));
    CVL_TRY(port, ctx.optional_arg<std::string>("printerPort"));
    return answer_from(print_receipt(order_data, port));
  });

  registry.define("reset_printer_cache", [](CommandContext&) -> Result<json> {
    clear_printer_cache();
    return json(nullptr);
  });

  registry.define("print_test_page", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(port, ctx.optional_arg<std::string>("printerPort"));
    return answer_from(print_test_page(port));
  });

  registry.define("list_windows_printers", [](CommandContext&) -> Result<json> { return list_windows_printers(); });

  // Runs with the default options: port 9100, 180 ms per connection attempt, and the station's
  // address from the LAN helper.
  registry.define("scan_escpos_network_printers",
                  [](CommandContext&) -> Result<json> { return scan_escpos_network_printers(); });

  registry.define("scan_printer_ports", [](CommandContext&) -> Result<json> {
    json list = json::array();
    // The loop keeps the returned vector alive until it ends, and nobody else holds it, so its
    // strings can be moved out.
    for (auto& port : scan_printer_ports()) list.push_back(std::move(port));
    return list;
  });

  registry.define("print_barcode", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(data, ctx.arg<std::string>("barcodeData"));
    CVL_TRY(type, ctx.arg<std::string>("barcodeType"));
    CVL_TRY(width, ctx.arg<std::uint32_t>("labelWidth"));
    CVL_TRY(bytes, build_barcode_bytes(data, type, width));
    // default_label_printer sets the connection to "usb", so this takes the spooler route. The
    // width travels in the description, but send_to_printer does not read it; it shapes the output
    // only through build_barcode_bytes.
    return answer_from(send_to_printer(default_label_printer(width), bytes));
  });

  registry.define("print_label", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(label, ctx.arg<LabelData>("labelData"));
    // The label is encoded in full before sending starts; nothing is streamed while it is being
    // built.
    CVL_TRY(bytes, build_label_bytes(label));
    return answer_from(send_to_printer(default_label_printer(label.width), bytes));
  });
}

}  // namespace cvl
