// Reading a file the user chose without ever waiting on it.
//
// A file dialog shows whatever the folder holds: a FIFO, whose open() waits
// for a writer that never comes, a device, a socket. Only a regular file is
// read. The test and the open are one step: the file is opened without
// waiting (O_NONBLOCK), fstat looks at what was opened, and only then are
// reads made blocking again, so a file swapped for a FIFO after a check
// cannot make a read wait either.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/values/value.h"

namespace rt {

// Whether `path` (through native_path) names a regular file, links followed;
// the file is not opened. A command asks this first to refuse with its own
// message before anything opens the file.
bool is_regular_file(std::string_view path);

// A descriptor open for reading (close-on-exec, blocking reads) on the
// regular file `path` (through native_path); -1 when it cannot be opened or
// is not a regular file. Never waits.
int open_regular_file(std::string_view path);

// The whole of the regular file `path` when it holds exactly `length` bytes
// (the length measured before, so a file that changed since is refused);
// false, with `content` empty, otherwise.
bool read_whole_file(std::string_view path, int64_t length, Blob& content);

}  // namespace rt
