// Whether freexl reads the shared strings of a Workbook stream from the
// bytes of their records alone.
//
// The shared-string table (SST) of a BIFF8 workbook holds every cell text
// once. A string that does not fit in its record goes on in the CONTINUE
// records after it; freexl completes a split string from the one CONTINUE
// record that follows and, when that part is stored as UTF-16, copies the
// rest of the string from that record without looking at its length. A text
// whose rest is longer than one CONTINUE record holds (8,223 bytes, 4,111
// Chinese characters: any longer text that starts late in a record) goes on
// in a second CONTINUE record, and freexl then copies bytes past the first:
// stale bytes of earlier records or memory it never wrote, so the same file
// reads differently from run to run. The same happens for a string header cut by
// the end of its record and for an SST record too short for its counts.
//
// The check walks the records as freexl does (the same string boundaries,
// the same skipped formatting runs, the same records taken as part of the
// SST) and answers whether any step would read outside its record: such a
// file is refused before freexl sees it, every time. What freexl refuses by
// itself (an empty string, a count beyond a million) it is left to refuse.
#pragma once

#include "host/spreadsheet/compound_file.h"

namespace host {

enum class SharedStrings {
  Readable,     // freexl reads them within their records (or refuses the file itself)
  TextTooLong,  // a text goes on past the CONTINUE record after it
  Damaged,      // a header or count lies outside its record
};

SharedStrings check_shared_strings(const WorkbookStream& stream);

}  // namespace host
