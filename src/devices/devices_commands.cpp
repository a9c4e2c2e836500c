/*
 * Connects command names to the device functions. A body reads its arguments first, and CVL_TRY
 * returns the error of a bad one, so no device is touched on bad input; then it calls the device
 * function and turns the result into JSON. Open serial ports, USB devices and the continuous
 * barcode reader are held by process-wide instances, which is how separate commands work on the
 * same device.
 */
#include "devices/devices_commands.hpp"

#include "common/command_answer.hpp"
#include "devices/barcode_scanner.hpp"
#include "devices/card_reader.hpp"
#include "devices/cash_drawer.hpp"
#include "devices/counter_device_lists.hpp"
#include "devices/hardware.hpp"
#include "devices/hardware_status.hpp"
#include "devices/hid_backend.hpp"
#include "devices/scale_reader.hpp"
#include "devices/serial_port_registry.hpp"
#include "devices/usb_device_registry.hpp"

namespace cvl {

namespace {

// The port name ties these commands together: opening takes it inside the config, and the other
// three look it up by `portName`.
void register_serial_commands(CommandRegistry& registry) {
  registry.define("open_serial_port", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(config, ctx.arg<hardware::SerialConfig>("config"));
    return answer_from(SerialPortRegistry::instance().open(config));
  });
  registry.define("close_serial_port", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(name, ctx.arg<std::string>("portName"));
    return answer_from(SerialPortRegistry::instance().close(name));
  });
  registry.define("send_serial_command", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(name, ctx.arg<std::string>("portName"));
    CVL_TRY(command, ctx.arg<std::string>("command"));
    return answer_from(SerialPortRegistry::instance().send(name, command));
  });
  registry.define("read_serial_response", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(name, ctx.arg<std::string>("portName"));
    // A missing timeout is passed on as absent, not replaced by a number here, so the registry can
    // tell it from a given one.
    CVL_TRY(timeout, ctx.optional_arg<std::uint64_t>("timeoutMs"));
    return answer_from(SerialPortRegistry::instance().read_line(name, timeout));
  });
}

void register_usb_commands(CommandRegistry& registry) {
  registry.define("send_usb_command", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(vendor, ctx.arg<std::uint16_t>("vendorId"));
    CVL_TRY(product, ctx.arg<std::uint16_t>("productId"));
    // The argument is still read, so a caller that sends it is served. The cast marks the value as
    // deliberately ignored.
    CVL_TRY(interface_number, ctx.optional_arg<json>("interface"));  // accepted, not used
    (void)interface_number;
    CVL_TRY(command, ctx.arg<Bytes>("command"));
    return answer_from(UsbDeviceRegistry::instance().send(*hid_backend(), vendor, product, command));
  });
  registry.define("read_usb_response", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(vendor, ctx.arg<std::uint16_t>("vendorId"));
    CVL_TRY(product, ctx.arg<std::uint16_t>("productId"));
    CVL_TRY(timeout, ctx.optional_arg<std::int32_t>("timeoutMs"));
    // Only sending is given the HID backend; reading has just the two ids and the timeout to work
    // with.
    return answer_from(UsbDeviceRegistry::instance().read(vendor, product, timeout));
  });
}

void register_counter_device_commands(CommandRegistry& registry) {
  registry.define("scan_barcode", [](CommandContext&) -> Result<json> {
    // Blocks until a code arrives or the default wait of ten seconds per scanner found has passed.
    return answer_from(scan_barcode(*hid_backend(), barcode_scanner_devices()));
  });
  registry.define("start_continuous_barcode_scanning", [](CommandContext&) -> Result<json> {
    // The slot outlives this command, so the reader goes on after the answer is sent. Null
    // therefore means that a reader is running, whether started now or earlier; codes go to the
    // slot's callback and not into this answer.
    auto started = BarcodeReaderSlot::instance().start(*hid_backend(), barcode_scanner_devices());
    if (!started) return started.take_error();
    return json(nullptr);
  });
  registry.define("read_card", [](CommandContext&) -> Result<json> {
    // The built-in entry is a USB one, so read_card takes its HID branch and waits up to five
    // seconds for each reader it probes.
    CVL_TRY(card, read_card(*hid_backend(), card_reader_devices()));
    return hardware::to_json(card);
  });
  registry.define("read_scale_weight", [](CommandContext&) -> Result<json> {
    CVL_TRY(reading, read_scale_weight(*hid_backend(), scale_devices()));
    return hardware::to_json(reading);
  });
}

void register_counter_commands(CommandRegistry& registry) {
  registry.define("open_cash_drawer", [](CommandContext& ctx) -> Result<json> {
    // Without `printerPort` the drawer code goes straight to its automatic search.
    CVL_TRY(port, ctx.optional_arg<std::string>("printerPort"));
    auto opened = open_cash_drawer(port, CashDrawerPorts::system());
    if (!opened) return opened.take_error();
    return json(nullptr);
  });
  registry.define("check_hardware_status", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(full, ctx.optional_arg<bool>("full"));
    // An absent `full` counts as false.
    return hardware::to_json(check_hardware_status(full.value_or(false)));
  });
}

}  // namespace

// The names are distinct across the four groups, so no group redefines a command of another.
void register_devices_commands(CommandRegistry& registry) {
  register_serial_commands(registry);
  register_usb_commands(registry);
  register_counter_device_commands(registry);
  register_counter_commands(registry);
}

}  // namespace cvl
