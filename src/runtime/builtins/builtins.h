// The runtime's built-in functions that event scripts call: text, number and
// date functions, INI entries, files and directories, processes and the bell.
//
// They keep the runtime's names (PascalCase) and answers so that a script
// reads like the one it was written from: `Len` counts GBK bytes, `Round`
// rounds half away from zero, file functions answer 1 / -1 / -100 rather than
// throwing, `FileRead` hands out at most 32,765 bytes a call.
//
// Texts are UTF-8. Every position and count in a text function is in GBK bytes
// (1-based positions), and no function ever splits a character: a count that
// ends in the middle of a two-byte character leaves that character out.
//
// Every path given to a file or INI function goes through native_path first,
// so the module's relative names written with "\" ("photo\", "ico\add.ico")
// work as they are, while the folder the user named for the data is used as
// named (set_named_folder).
//
// Null: the text functions take plain texts; a script tests for null first, as
// the module does. `String` of a null gives "", `Round` of a null Value gives
// null, the date parts of a null Date are null.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/values/decimal.h"
#include "runtime/values/value.h"

namespace rt {

// ---------------------------------------------------------------- paths

// The module's path with every "\" turned into "/". UTF-8 has no multi-byte
// character containing the byte of "\", so this is safe for Chinese names.
// A path that begins with the named folder keeps that beginning as written:
// a "\" in a folder the user chose is part of a name, not a separator.
std::string native_path(std::string_view path);
// The folder the user named for the program's data, as the program writes it
// before its own relative names (ending in "/"); "" for none.
void set_named_folder(std::string_view folder);

// ---------------------------------------------------------------- numbers

// A number in plain notation keeping its scale ("1.50"), a text as it is, a
// blob's bytes; "" for null.
std::string String(const Value& v);
// A number in a display format: "0", "0.00", "#,##0.00", "0.####", "#.00",
// optionally with a literal prefix or suffix ("¥#,##0.00") and a second
// section for negatives ("#,##0.00;(#,##0.00)"). Rounds half away from zero.
// A text is returned as it is, "" for null; an empty format is String(v).
std::string String(const Value& v, std::string_view format);

Decimal Round(const Decimal& d, int places);
Decimal Round(long long n, int places);
// Null stays null; a long stays a long when `places` >= 0.
Value Round(const Value& v, int places);
Decimal Truncate(const Decimal& d, int places);

// True for a text that is a plain decimal number ("12", " -3.50 ", ".5").
bool IsNumber(std::string_view text);
// The number a text holds; 0 when it holds none.
Decimal Dec(std::string_view text);
// The whole part of the number a text holds; 0 when it holds none.
int64_t Long(std::string_view text);
// As Long, but 0 also when the number does not fit an int.
int Integer(std::string_view text);

// ---------------------------------------------------------------- texts

long Len(std::string_view text);                      // GBK bytes
std::string Left(std::string_view text, long n);      // the first whole characters within n bytes
std::string Right(std::string_view text, long n);     // the last whole characters within n bytes
// From byte position `start` (1-based) at most `length` bytes; the rest of the
// text when `length` is negative. A character that begins before `start` is
// left out. "" when start < 1 or lies past the end.
std::string Mid(std::string_view text, long start, long length = -1);
// Byte position (1-based) of `find` at or after byte position `start`; 0 when
// it is not there or `find` is empty.
long Pos(std::string_view text, std::string_view find, long start = 1);
std::string Trim(std::string_view text);       // spaces at both ends
std::string LeftTrim(std::string_view text);   // leading spaces
std::string RightTrim(std::string_view text);  // trailing spaces
std::string Upper(std::string_view text);      // ASCII letters only
std::string Lower(std::string_view text);      // ASCII letters only

// ---------------------------------------------------------------- dates

// A calendar date with a null state (the default). Constructing one from a
// text is the runtime's Date(text): a valid date text gives that date, any
// other text gives 1900-01-01, and a null Value gives a null date.
struct Date {
  int year = 0;  // 0 only in the null date
  int month = 0;
  int day = 0;

  Date() = default;
  Date(int y, int m, int d) : year(y), month(m), day(d) {}
  explicit Date(std::string_view text);
  explicit Date(const char* text) : Date(std::string_view(text)) {}
  explicit Date(const std::string& text) : Date(std::string_view(text)) {}
  explicit Date(const Value& v);

  bool is_null() const { return year == 0; }
  friend bool operator==(const Date&, const Date&) = default;
};

// "YYYY-MM-DD" or "YYYY/MM/DD" (month and day may have one digit, spaces
// around are ignored) naming a real calendar day of the years 1000 to 9999.
// The empty text is no date.
bool IsDate(std::string_view text);
// The date such a text names, nullopt where IsDate says no: IsDate and
// Date(text) in one reading.
std::optional<Date> date_of(std::string_view text);
// Days of the month (1 to 12) in the Gregorian calendar.
int days_in_month(int year, int month);
Value Year(const Date& d);   // null for the null date
Value Month(const Date& d);
Value Day(const Date& d);
// Tokens yyyy, yy, mm, m, dd, d; anything else is copied. "" for the null date.
std::string String(const Date& d, std::string_view format = "yyyy-mm-dd");

// ---------------------------------------------------------------- INI files

// The value of `key` in `section` of an INI file (UTF-8), spaces around it
// removed; `default_value` when the file, the section or the key is missing.
// Section and key names match without regard to ASCII letter case.
std::string ProfileString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view default_value);
// An INI file read once, for a caller that looks up many keys: the same
// lookups as ProfileString (which reads through it) without reading and
// splitting the file again for every key.
class ProfileFile {
 public:
  // Reads `file` (through native_path); a missing or unreadable file reads as
  // one without entries.
  static ProfileFile read(std::string_view file);

  // The value of `key` in `section`, spaces around it removed; nullopt when
  // the section or the key is missing. An empty value is "", not nullopt.
  std::optional<std::string> get(std::string_view section, std::string_view key) const;
  // As ProfileString: `default_value` when the entry is missing.
  std::string string(std::string_view section, std::string_view key, std::string_view default_value) const;

 private:
  explicit ProfileFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  std::vector<std::string> lines_;  // without their line ends
};
int ProfileInt(std::string_view file, std::string_view section, std::string_view key, int default_value);
// Writes `key`=`value` into `section`, keeping every other line (comments and
// blank lines included) and the file's line ends; adds the key at the end of
// the section and the section at the end of the file when they are missing;
// creates the file when it does not exist. 1 when written, -1 when not.
int SetProfileString(std::string_view file, std::string_view section, std::string_view key,
                     std::string_view value);

// ---------------------------------------------------------------- files

bool DirectoryExists(std::string_view path);
// Creates one directory (its parent must exist): 1, or -1 when it cannot be
// created or already exists.
int CreateDirectory(std::string_view path);
bool FileExists(std::string_view path);         // an existing file that is not a directory
int64_t FileLength(std::string_view path);      // bytes, -1 when there is no such file
bool FileDelete(std::string_view path);
// 1 copied; -1 the source cannot be opened or is not a regular file; -2 the
// target cannot be written (also when it exists and `replace` is false).
int FileCopy(std::string_view source, std::string_view target, bool replace = false);

enum class FileMode { Line, Stream };
enum class FileAccess { Read, Write };
enum class FileWriteMode { Append, Replace };
enum class SeekFrom { Beginning, Current, End };

constexpr long kFileReadMax = 32765;  // bytes one stream-mode FileRead hands out
constexpr long kFileEnd = -100;       // FileRead's answer at the end of the file

// Opens a file and answers its handle (1 or more), or -1. Reading opens only
// a regular file, never waiting on it (a FIFO or a device gives -1). Writing
// creates a missing file; Replace empties an existing one, Append writes at
// its end.
int FileOpen(std::string_view path, FileMode mode = FileMode::Line, FileAccess access = FileAccess::Read,
             FileWriteMode write_mode = FileWriteMode::Append);
// Stream mode: the next bytes, at most kFileReadMax, replacing `buffer`'s
// content. Line mode: the next line without its line end. Answers the count of
// bytes read, kFileEnd at the end of the file, -1 on an error or a bad handle.
long FileRead(int handle, Blob& buffer);
long FileRead(int handle, std::string& buffer);
// Bytes written (line mode adds a line end, not counted), -1 on an error.
long FileWrite(int handle, const Blob& data);
long FileWrite(int handle, std::string_view data);
// The new position counted from the beginning, -1 on an error.
int64_t FileSeek(int handle, int64_t position, SeekFrom origin = SeekFrom::Beginning);
int FileClose(int handle);  // 1, or -1 for a handle that is not open

// ---------------------------------------------------------------- processes

// Starts `program` (looked up in PATH) with `args`, without a shell and without
// waiting for it: 1 when it started, -1 when it could not be started.
int Run(std::string_view program, const std::vector<std::string>& args = {});
// Replaces how Run starts a program (tests record the calls, a host maps a
// Windows command to a desktop action); an empty function restores the default.
using RunHook = std::function<int(const std::string& program, const std::vector<std::string>& args)>;
void set_run_hook(RunHook hook);

// Sounds the bell `times` times through the hook the front end sets; does
// nothing without one.
void Beep(int times);
void set_beep_hook(std::function<void(int times)> hook);

}  // namespace rt
