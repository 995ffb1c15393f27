// Writing a whole file so that no reader ever sees part of it.
//
// Generated files (a label's QR bitmap, an exported workbook) are built in
// memory and then written under a temporary name beside their target and
// renamed over it: a reader finds either the old file or the new one, and a
// write that fails half-way leaves the old file as it was.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Writes `bytes` as the whole content of `path` (replacing any file there)
// with mode 0644. False when the file cannot be written; the temporary file is
// then removed and `path` is left unchanged.
bool write_whole_file(const std::string& path, std::string_view bytes);

}  // namespace host
