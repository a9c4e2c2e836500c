// The page's save dialog "dialog.save": the user picks where a file goes, and
// the host writes the page's bytes there in the same call.
//
//   {data: base64, defaultPath?: file name, title?, filters?: [{name, extensions: ["csv"]}]}
//   → the chosen path, or null when the user cancelled
//
// The chooser is an interface so that tests can answer for the user; the
// shell's own one is a GTK file chooser over the calling window that asks
// before replacing a file.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/facility_registry.hpp"

namespace cvl {

struct SaveFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct SaveRequest {
  std::string title;
  std::string default_name;
  std::vector<SaveFilter> filters;
};

class SaveChooser {
 public:
  virtual ~SaveChooser() = default;
  // Asks the user for a file to save to, over the window `label`; nullopt
  // when cancelled. Called from a blocking-pool thread.
  virtual std::optional<std::filesystem::path> choose_save_path(std::string_view label, const SaveRequest& request) = 0;
};

// Reads the arguments, asks `chooser` and writes the file. Write failures:
// "failed to write `{path}`: {cause}".
Result<json> save_with_dialog(const FacilityCall& call, SaveChooser& chooser);

// `chooser` must outlive the registry.
void register_save_dialog(FacilityRegistry& registry, SaveChooser& chooser);

}  // namespace cvl
