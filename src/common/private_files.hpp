// The station's own files hold customers' names, addresses and orders, so no
// other local user may read them: its folders are kept at 0700 and their
// files at 0600, on creation and again at every start (a folder made by an
// older build may still be 0755). No-ops on Windows, where the profile folder
// is private already.
#pragma once

#include <filesystem>
#include <string>

namespace cvl {

// Creates `folder` (and its parents) when missing and sets it to 0700. The
// cause when it cannot be created; a mode that cannot be set is no failure.
std::string make_private_folder(const std::filesystem::path& folder);

// Sets `file` to 0600 when it exists.
void make_private_file(const std::filesystem::path& file);

// `folder` at 0700 and everything under it: folders 0700, files 0600.
// Symbolic links are neither followed nor changed.
void make_private_tree(const std::filesystem::path& folder);

}  // namespace cvl
