// Writing a whole file so that no reader ever sees part of it.
//
// Generated files (a label's QR bitmap, an exported workbook) and rewritten
// settings files are built in memory and then written under a temporary name
// beside their target and renamed over it: a reader finds either the old file
// or the new one, and a write that fails half-way leaves the old file as it
// was.
#pragma once

#include <string>
#include <string_view>

namespace rt {

// The permission bits the written file gets.
enum class FilePermissions {
  Ordinary,      // 0644
  KeepExisting,  // those of the file it replaces; 0644 when there is none
};

// Writes `bytes` as the whole content of `path` (replacing any file there).
// False when the file cannot be written; the temporary file is then removed
// and `path` is left unchanged.
bool write_whole_file(const std::string& path, std::string_view bytes,
                      FilePermissions permissions = FilePermissions::Ordinary);

}  // namespace rt
