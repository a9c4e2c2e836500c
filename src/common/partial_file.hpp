// A file written in full before anyone sees it: the bytes go to a private
// temporary file beside the target, which replaces the target only once
// everything was written, and is removed in every other case. A failed or
// refused write so leaves no partial file and keeps what the target held.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace cvl {

class PartialFile {
 public:
  explicit PartialFile(std::filesystem::path path) : path_(std::move(path)) {}
  ~PartialFile();
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;

  // Creates the file (0600; never an existing file or a link):
  // "cannot create {path}: {system error}".
  Status open();
  bool write(std::string_view data);
  // Flushes it to the disk and closes it: "cannot write {path}: {system error}".
  Status finish();
  // Puts it in place of `target`; the system's error text on failure.
  Status rename_to(const std::filesystem::path& target);
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

}  // namespace cvl
