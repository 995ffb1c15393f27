// Local file names made from outside text (an asset number, the last segment
// of a download address).
//
// The database, the texts and the addresses keep such a text unchanged; only
// the file name on disk is made safe. Work is done on UTF-8 code points, never
// on bytes: a GBK trail byte can look like "\", and cutting a multi-byte
// character in half would leave a name no file system tool can show.
#pragma once

#include <string>

namespace host {

// The text with an underscore in place of every control character (C0, DEL
// and C1), every character that Windows does not allow in a file name
// (\ / : * ? " < > |) and the single quote, which would end a quoted file
// name in a modification. A byte that does not start a well-formed UTF-8
// character (also an overlong or surrogate form) becomes one underscore, so
// the result is always valid UTF-8 and never holds a path separator.
std::string safe_file_name(const std::string& utf8);

}  // namespace host
