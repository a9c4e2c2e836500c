/*
 * Binds command names to the scan, installation, Teya, card-terminal and metrics code, and turns
 * what those return into JSON. A handler reads its arguments first, and the first one that cannot
 * be read ends the command before any device or service is touched. Scan, installation and
 * terminal handlers look at the hardware afresh on each call, so no device list is kept here
 * between commands. One registration function calls a helper per command group and also hands the
 * hardware status code its device scan.
 */
#include "payments/payment_driver_commands.hpp"

#include "devices/hardware_status.hpp"
#include "devices/system_metrics_probe.hpp"
#include "drivers/driver_catalogue.hpp"
#include "drivers/driver_installer.hpp"
#include "drivers/hardware_scan.hpp"
#include "payments/terminal_payment.hpp"
#include "payments/teya_client.hpp"

namespace cvl {

namespace {

using namespace drivers;

json device_list(const std::vector<DeviceInfo>& devices) {
  // Starting from an explicit array makes an empty scan come out as [] rather than null.
  json out = json::array();
  for (const auto& d : devices) out.push_back(to_json(d));
  return out;
}

void register_scan_commands(CommandRegistry& registry) {
  registry.define("scan_hardware_devices",
                  [](CommandContext&) -> Result<json> { return device_list(scan_devices(build_driver_catalogue())); });
  registry.define("get_device_recommendations", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(device_type, ctx.arg<std::string>("deviceType"));
    return device_list(device_recommendations(build_driver_catalogue(), device_type));
  });
  registry.define("check_driver_status", [](CommandContext&) -> Result<json> {
    return driver_status_summary(scan_devices(build_driver_catalogue()));
  });
}

// Built anew for each installation command. The printer platform is held by plain pointer, so it
// has to outlive the installation that uses the environment.
InstallEnvironment install_environment() {
  InstallEnvironment env;
  env.printers = &printer_platform();
  env.scripts_folder = installation_scripts_folder();
  return env;
}

void register_install_commands(CommandRegistry& registry) {
  registry.define("install_hardware_driver", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(data, ctx.arg<json>("deviceData"));
    // Malformed device data stops here, before the catalogue is built or an installation begins.
    // The prefixes added in this handler tell bad input apart from a failed installation.
    auto device = read_json<DeviceInfo>(data);
    if (!device) return error("Invalid device data: " + device.error());
    auto installed = install_driver(*device, build_driver_catalogue(), install_environment());
    if (!installed) return error("Failed to install driver: " + installed.error());
    return json("Driver installed successfully for " + device->vendor_name + " " + device->product_name);
  });
  registry.define("auto_install_all_drivers", [](CommandContext&) -> Result<json> {
    // One catalogue serves both the scan and the installation, so the devices found are matched
    // against the same entries that are then installed.
    auto catalogue = build_driver_catalogue();
    return json(install_all_drivers(scan_devices(catalogue), catalogue, install_environment()));
  });
}

void register_teya_commands(CommandRegistry& registry) {
  registry.define("teya_create_payment", [](CommandContext& ctx) -> Result<json> {
    teya::CreatePaymentRequest r;
    CVL_TRY(access_token, ctx.arg<std::string>("accessToken"));
    CVL_TRY(base_url, ctx.arg<std::string>("baseUrl"));
    CVL_TRY(store_id, ctx.arg<std::string>("storeId"));
    CVL_TRY(terminal_id, ctx.arg<std::string>("terminalId"));
    CVL_TRY(amount_minor, ctx.arg<std::int64_t>("amountMinor"));
    CVL_TRY(currency, ctx.arg<std::string>("currency"));
    CVL_TRY(merchant_reference, ctx.arg<std::string>("merchantReference"));
    CVL_TRY(client_id, ctx.optional_arg<std::string>("clientId"));
    CVL_TRY(client_secret, ctx.optional_arg<std::string>("clientSecret"));
    CVL_TRY(epos_instance_id, ctx.optional_arg<std::string>("eposInstanceId"));
    // The request is filled after every argument has been read, so a missing one returns without a
    // half-filled request going out. The local strings are not used again and can be moved.
    r.access_token = std::move(access_token);
    r.base_url = std::move(base_url);
    r.store_id = std::move(store_id);
    r.terminal_id = std::move(terminal_id);
    r.amount_minor = amount_minor;
    r.currency = std::move(currency);
    r.merchant_reference = std::move(merchant_reference);
    r.client_id = std::move(client_id);
    r.client_secret = std::move(client_secret);
    r.epos_instance_id = std::move(epos_instance_id);
    return teya::teya_create_payment(r);
  });
  registry.define("teya_get_payment", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(access_token, ctx.arg<std::string>("accessToken"));
    CVL_TRY(base_url, ctx.arg<std::string>("baseUrl"));
    CVL_TRY(payment_request_id, ctx.arg<std::string>("paymentRequestId"));
    CVL_TRY(client_id, ctx.optional_arg<std::string>("clientId"));
    CVL_TRY(client_secret, ctx.optional_arg<std::string>("clientSecret"));
    // The values are matched to the request's fields by position. Neighbouring values share a
    // type, so a changed order here or in the struct would still compile and send the wrong value.
    return teya::teya_get_payment({access_token, base_url, payment_request_id, client_id, client_secret});
  });
}

void register_terminal_commands(CommandRegistry& registry) {
  registry.define("process_terminal_payment", [](CommandContext& ctx) -> Result<json> {
    CVL_TRY(terminal_id, ctx.arg<std::string>("terminalId"));
    CVL_TRY(amount, ctx.arg<double>("amount"));
    CVL_TRY(order_id, ctx.arg<std::string>("orderId"));
    CVL_TRY(offline_mode, ctx.optional_arg<bool>("offlineMode"));  // accepted, not used
    (void)offline_mode;
    CVL_TRY(result,
            payments::process_terminal_payment({terminal_id, amount, order_id}, payments::default_terminal_access()));
    // A declined payment also arrives here, as a result whose success is false. Command errors are
    // left for payments that could not be carried out or whose answer was unclear.
    return hardware::to_json(result);
  });
}

void register_metrics_commands(CommandRegistry& registry) {
  registry.define("get_system_metrics", [](CommandContext&) -> Result<json> {
    auto platform = system_metrics::make_metrics_platform();
    CVL_TRY(metrics, system_metrics::collect_system_metrics(*platform, system_metrics::default_metrics_options()));
    return system_metrics::to_json(metrics);
  });
}

}  // namespace

void register_payment_driver_commands(CommandRegistry& registry) {
  // The hardware status summary runs this folder's scan.
  set_device_scan([](bool full) {
    // A full scan covers the whole catalogue. Otherwise the printers alone are scanned, with a
    // probe that lives just for this call.
    if (full) return scan_devices(build_driver_catalogue());
    auto probe = make_hardware_probe();
    return scan_printers(*probe);
  });
  register_scan_commands(registry);
  register_install_commands(registry);
  register_teya_commands(registry);
  register_terminal_commands(registry);
  register_metrics_commands(registry);
}

}  // namespace cvl
