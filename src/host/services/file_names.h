// Local file names made from outside text: an asset number, the last segment
// of a download address, a document's stored name, a user or topic name.
//
// The database, the texts and the addresses keep such a text unchanged; only
// the file name on disk is made from it. Work is done on UTF-8 code points,
// never on bytes: a GBK trail byte can look like "\", and cutting a
// multi-byte character in half would leave a name no file system tool can
// show.
//
// Two forms:
// - asset_file_name: one-to-one. Each file of an asset (its photo cache, the
//   copy of its photo, its label bitmap) must belong to that asset alone, so
//   two numbers never share a name, and no number takes the name of a
//   picture of the program's own that lives beside the assets' files.
// - safe_file_name: lossy, for names that name nothing but themselves (a
//   document's copy, a help topic, a user's layout file, a PDF): the
//   characters a file name cannot hold become "_", so names stored by
//   earlier versions still match.
#pragma once

#include <string>

namespace host {

// The program's own pictures in the folders where asset files go, by name
// without ending: photo/nopic.jpg (after a delete), photofixed/nopic.JPG
// (after a failed upload).
inline constexpr const char* kProgramPictureNames[] = {"nopic"};

// The number itself when it holds only characters a file name can; otherwise
// every control character (C0, DEL and C1), every character that Windows does
// not allow in a file name (\ / : * ? " < > |), the single quote (it would
// end a quoted file name in a modification) and "%" itself become their
// UTF-8 bytes as %XX, character by character, and a byte that does not start
// a well-formed UTF-8 character (also an overlong or surrogate form) becomes
// its own %XX. A number that would take the name of one of the program's
// pictures (in any case, for folders shared with Windows) has its first
// character encoded as well. Decoding the %XX gives the number back, so two
// numbers never share a name; the result is valid UTF-8 and holds no path
// separator.
std::string asset_file_name(const std::string& utf8);

// The text with an underscore in place of every character that
// asset_file_name encodes, "%" excepted. A byte that does not start a
// well-formed UTF-8 character becomes one underscore.
std::string safe_file_name(const std::string& utf8);

}  // namespace host
