// Adds every facility the shell itself offers the page to the registry:
// window state and program facts (window_facilities.hpp), HTTP
// (http_facility.hpp), files and paths (file_facilities.hpp), opening
// (open_facilities.hpp) and the save dialog (save_dialog.hpp). Other modules add
// their own facilities beside these, in main.cpp.
#pragma once

#include "shell/facility_registry.hpp"

namespace cvl {

class StationShell;

// `shell` must outlive the registry.
void register_shell_facilities(FacilityRegistry& registry, StationShell& shell);

}  // namespace cvl
