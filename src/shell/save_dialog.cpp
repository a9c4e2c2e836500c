/*
 * Saves data from the page to a file the user picks. All arguments are read and the Base64 text is
 * decoded before the dialog opens, so a malformed request fails without the user being asked. The
 * bytes are then written to the chosen path, which is also the answer.
 */
#include "shell/save_dialog.hpp"

#include <cerrno>
#include <fstream>
#include <system_error>

#include "common/json_reader.hpp"
#include "shell/base64.hpp"

namespace cvl {

namespace {

Result<SaveFilter> read_filter(const json& value) {
  CVL_TRY(reader, ObjectReader::open(value));
  CVL_TRY(name, reader.required<std::string>("name"));
  CVL_TRY(extensions, reader.required<std::vector<std::string>>("extensions"));
  return SaveFilter{std::move(name), std::move(extensions)};
}

}  // namespace

Result<json> save_with_dialog(const FacilityCall& call, SaveChooser& chooser) {
  CVL_TRY(data, facility_arg<std::string>(call, "data"));
  auto bytes = base64_decode(data);
  if (!bytes) return error(facility_args_text(call, "data", "not Base64 text"));
  SaveRequest request;
  CVL_TRY(title, facility_arg_or<std::string>(call, "title", "Save File"));
  request.title = std::move(title);
  CVL_TRY(default_path, facility_arg_or<std::string>(call, "defaultPath", ""));
  // Only a name is offered; the user picks the folder.
  request.default_name = std::filesystem::path(default_path).filename().string();
  CVL_TRY(filters, facility_arg_or<json>(call, "filters", json::array()));
  if (!filters.is_array()) return error(facility_args_text(call, "filters", invalid_type_text(filters, "a sequence")));
  // The first malformed filter ends the whole call; none is skipped.
  for (const auto& f : filters) {
    auto filter = read_filter(f);
    if (!filter) return error(facility_args_text(call, "filters", filter.error()));
    request.filters.push_back(std::move(filter).value());
  }

  auto chosen = chooser.choose_save_path(call.window_label, request);
  // No choice is not an error: the page gets null and nothing is written.
  if (!chosen) return json(nullptr);
  const std::string shown = chosen->string();
  // Opening empties an existing file at once, so its old content is gone even if the write then
  // fails. Binary mode keeps the bytes unchanged.
  std::ofstream out(*chosen, std::ios::binary | std::ios::trunc);
  if (!out) {
    // The stream gives no cause of its own, so errno is used, with EIO when it is zero, lest the
    // message report success.
    std::error_code ec(errno != 0 ? errno : EIO, std::generic_category());
    return error("failed to write `" + shown + "`: " + ec.message());
  }
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  // Closing flushes what is still buffered, so a full disk may show up only here; the state is
  // therefore tested afterwards.
  out.close();
  if (!out) return error("failed to write `" + shown + "`: " + std::make_error_code(std::errc::io_error).message());
  return json(shown);
}

// The chooser is captured by reference and must live as long as the handler can be called.
void register_save_dialog(FacilityRegistry& registry, SaveChooser& chooser) {
  registry.add_blocking("dialog.save",
                        [&chooser](const FacilityCall& call) { return save_with_dialog(call, chooser); });
}

}  // namespace cvl
