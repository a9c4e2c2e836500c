// How the web view paints on this machine. Without a GPU, WebKit's default
// (compositing and painting through OpenGL) runs on Mesa's software
// rasteriser: the web process then holds about 100 MB for its shader programs
// and buffers, and spends CPU on every frame. A till or kitchen screen
// without a GPU is better served by plain software painting, which WebKit
// offers as a setting.
#pragma once

#include <filesystem>

namespace cvl {

// True when the folder (normally /dev/dri) holds a GPU render node
// ("renderD128", ...), which every Mesa and vendor driver with 3D creates.
bool has_gpu_render_node(const std::filesystem::path& dri_folder);

// Whether the views should paint in software: there is no render node, and
// no WebKit rendering variable in the environment says otherwise (those are
// left to WebKit, so a support engineer can still choose).
bool paint_in_software(bool gpu_render_node, bool webkit_rendering_variable_set);

// paint_in_software for this machine and environment.
bool paint_in_software();

}  // namespace cvl
