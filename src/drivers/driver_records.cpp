/*
 * Converts statuses, driver packages and devices to JSON and back. One table holds the wire names
 * of the plain statuses, and both directions use it, so what is written can be read again. Absent
 * optional values are written as null. Readers return the first error they meet or a complete
 * record, never a half-filled one; the unnamed pointer parameter of each reader carries no data
 * and only selects the overload by type.
 */
#include "drivers/driver_records.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "common/json_fields.hpp"

namespace cvl::drivers {

namespace {

using Kind = DriverStatus::Kind;

// `error` is left out because it carries a text and has its own branch in both directions. A new
// plain kind must be added here, or it would be written as null and refused on reading.
constexpr std::array<std::pair<Kind, std::string_view>, 5> kPlainVariants{{
    {Kind::installed, "Installed"},
    {Kind::available, "Available"},
    {Kind::not_available, "NotAvailable"},
    {Kind::needs_update, "NeedsUpdate"},
    {Kind::installing, "Installing"},
}};

// The expected names are spelled out by hand, so they have to be changed together with
// kPlainVariants.
std::string unknown_variant_text(std::string_view name) {
  return "unknown variant `" + std::string(name) +
         "`, expected one of `Installed`, `Available`, `NotAvailable`, `NeedsUpdate`, `Installing`, `Error`";
}

// Returns a pointer into the constant table, valid for the whole run. The loop must bind by
// reference: with a copy, the address would be that of a local variable.
const Kind* plain_variant(std::string_view name) {
  for (const auto& [kind, text] : kPlainVariants)
    if (text == name) return &kind;
  return nullptr;
}

}  // namespace

json to_json(const DriverStatus& status) {
  if (status.kind == Kind::error) {
    json j = json::object();
    j["Error"] = status.error_text;
    return j;
  }
  for (const auto& [kind, text] : kPlainVariants)
    if (kind == status.kind) return json(std::string(text));
  // Reached only by a kind that is neither `error` nor in the table.
  return json(nullptr);
}

json to_json(const DriverPackage& driver) {
  json j = json::object();
  j["name"] = driver.name;
  j["version"] = driver.version;
  j["download_url"] = json_or_null(driver.download_url);
  j["installation_script"] = json_or_null(driver.installation_script);
  j["requirements"] = driver.requirements;
  j["supported_os"] = driver.supported_os;
  return j;
}

json to_json(const DeviceInfo& device) {
  json j = json::object();
  j["vendor_id"] = device.vendor_id;
  j["product_id"] = device.product_id;
  j["vendor_name"] = device.vendor_name;
  j["product_name"] = device.product_name;
  j["device_type"] = device.device_type;
  j["connection_type"] = device.connection_type;
  j["driver_status"] = to_json(device.driver_status);
  j["driver_info"] = json_or_null(device.driver_info, [](const DriverPackage& d) { return to_json(d); });
  return j;
}

// Accepts two forms: a bare name, or an object with one key. "Installed" and {"Installed": null}
// read the same, {"Installed": 1} is refused, and {"Error": "no port"} gives the error state with
// that text.
Result<DriverStatus> read_json_record(const json& value, DriverStatus*) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (const Kind* kind = plain_variant(name)) return DriverStatus{*kind, {}};
    // The name is known but its text is missing, so this gets a message of its own instead of
    // "unknown variant".
    if (name == "Error") return error("invalid type: unit variant, expected newtype variant");
    return error(unknown_variant_text(name));
  }
  if (!value.is_object()) return error(invalid_type_text(value, "string or map"));
  // Has to come before begin() is used: an empty object has no first entry to read.
  if (value.size() != 1) return error("invalid value: map, expected map with a single key");
  const auto entry = value.begin();
  const std::string& name = entry.key();
  const json& inner = entry.value();
  if (name == "Error") {
    CVL_TRY(text, read_json<std::string>(inner));
    return DriverStatus::with_error(std::move(text));
  }
  if (const Kind* kind = plain_variant(name)) {
    // A plain status carries no data, so null is the only value allowed beside its name.
    if (!inner.is_null()) return error(invalid_type_text(inner, "unit variant"));
    return DriverStatus{*kind, {}};
  }
  return error(unknown_variant_text(name));
}

Result<DriverPackage> read_json_record(const json& value, DriverPackage*) {
  // CVL_TRY leaves the function at once if the reader cannot be opened. The field calls below
  // return nothing that is checked here, so a bad field comes to light only through finish, which
  // must stay the last step.
  CVL_TRY(r, FieldReader::open(value, "struct DriverInfo"));
  DriverPackage driver;
  r.required("name", driver.name);
  r.required("version", driver.version);
  r.maybe("download_url", driver.download_url);
  r.maybe("installation_script", driver.installation_script);
  r.required("requirements", driver.requirements);
  r.required("supported_os", driver.supported_os);
  return r.finish(std::move(driver));
}

Result<DeviceInfo> read_json_record(const json& value, DeviceInfo*) {
  CVL_TRY(r, FieldReader::open(value, "struct DeviceInfo"));
  DeviceInfo device;
  r.required("vendor_id", device.vendor_id);
  r.required("product_id", device.product_id);
  r.required("vendor_name", device.vendor_name);
  r.required("product_name", device.product_name);
  r.required("device_type", device.device_type);
  r.required("connection_type", device.connection_type);
  r.required("driver_status", device.driver_status);
  // May be absent: the installer treats a device without a driver record as a case of its own.
  r.maybe("driver_info", device.driver_info);
  return r.finish(std::move(device));
}

}  // namespace cvl::drivers
