// The MIME type of a served asset, from its path's extension and, where the
// extension says nothing, from the first bytes of its content.
#pragma once

#include <string>
#include <string_view>

namespace cvl {

// "text/html", "text/javascript", "image/png", …; "application/octet-stream"
// when neither the extension nor the content tells.
std::string mime_type_for(std::string_view path, std::string_view content);

// True for types a browser decodes as text (served with charset=utf-8).
bool is_text_mime(std::string_view mime);

}  // namespace cvl
