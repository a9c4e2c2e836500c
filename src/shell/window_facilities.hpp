// Facilities about the calling window and the program:
//   "window.isFullscreen"   {}                     → bool
//   "window.setFullscreen"  {fullscreen: bool}     → null
//   "os.platform"           {}                     → "linux" or "windows"
//   "app.version"           {}                     → "1.2.20"
// The window's "window-resized" and "window-fullscreen-changed" events come
// from the shell itself (station_shell.hpp).
#pragma once

#include "shell/facility_registry.hpp"
#include "shell/window_ops.hpp"

namespace cvl {

// `ops` must outlive the registry.
void register_window_facilities(FacilityRegistry& registry, WindowOps& ops);

}  // namespace cvl
