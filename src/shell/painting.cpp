/*
 * Chooses software painting when the machine has no GPU render node and the environment sets none
 * of four WebKit rendering variables.
 */
#include "shell/painting.hpp"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace cvl {

bool has_gpu_render_node(const std::filesystem::path& dri_folder) {
  // Errors go to the code instead of being thrown, so a missing or unreadable folder counts as
  // having no render node.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dri_folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().starts_with("renderD")) return true;
  return false;
}

bool paint_in_software(bool gpu_render_node, bool webkit_rendering_variable_set) {
  return !gpu_render_node && !webkit_rendering_variable_set;
}

bool paint_in_software() {
  // Presence alone counts: a variable set to "0" or to nothing still leaves the choice to WebKit.
  bool variable_set = false;
  for (const char* name : {"WEBKIT_DISABLE_COMPOSITING_MODE", "WEBKIT_FORCE_COMPOSITING_MODE",
                           "WEBKIT_DISABLE_DMABUF_RENDERER", "WEBKIT_SKIA_ENABLE_CPU_RENDERING"})
    if (std::getenv(name) != nullptr) variable_set = true;
  return paint_in_software(has_gpu_render_node("/dev/dri"), variable_set);
}

}  // namespace cvl
