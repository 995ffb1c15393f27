// The Workbook stream of an .xls file, found and read the way freexl finds
// and reads it, so that what is checked here is what freexl will parse.
//
// An .xls file is a compound file: a FAT-linked set of sectors holding
// streams named by a directory. freexl takes the FAT sectors the header and
// the DIFAT chain name, looks for the first entry called "Workbook" or
// "Book" among the entries of the first directory sector only, and reads it
// through the FAT, or, when the file has a mini FAT and the stream is no
// longer than the mini-stream cutoff, takes that many bytes from the start
// of the root entry's mini stream. Nothing here trusts a number of the file:
// every sector is read within the file and every chain is bounded by the
// file's sector count.
#pragma once

#include <optional>
#include <string>

namespace host {

struct WorkbookStream {
  std::string bytes;
  bool in_mini_stream = false;  // freexl reads its records by the mini stream's rules
};

// The stream freexl would parse in the file open on `fd`; nullopt when the
// file is not a compound file freexl reads a workbook from (freexl then
// refuses it, or reads it as an older BIFF file without shared strings).
std::optional<WorkbookStream> read_workbook_stream(int fd);

}  // namespace host
