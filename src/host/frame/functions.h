// The host's global functions (`f_*`) that the module calls: today's date,
// null tests, the message helpers, writing a file and telling a picture's
// type, reconnecting the transaction, the system log, and the check for an
// object of a data view.
//
// Messages go through the runtime's MessageBox, so the Ui in charge (the Qt
// front end, or the scripted Ui of the tests) answers them. f_writelog writes
// inside whatever transaction the caller has open and never commits: the
// caller's COMMIT or ROLLBACK decides about the log line as about its own work.
#pragma once

#include <string>
#include <string_view>

#include "host/frame/globals.h"
#include "runtime/dataview/dataview.h"
#include "runtime/values/value.h"

namespace host {

// The clock -----------------------------------------------------------------
// Fixes the clock at "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" (tests); "" goes
// back to the system clock. Answers 1, or -1 for a text that is no such date
// (the clock then stays as it was).
int set_clock(std::string_view fixed);

// Today as "YYYY-MM-DD", local time.
std::string f_getdate();
// Now as "YYYY-MM-DD HH:MM:SS", local time.
std::string f_getdatetime();

// Null tests --------------------------------------------------------------------
// True when the text is null or empty (blanks are a value).
bool f_isnull(const rt::Value& v);
bool f_isnull(const NullableText& text);
bool f_isnull(const std::string& text);
bool f_isnull(const char* text);

// Messages ----------------------------------------------------------------------
// One text each, titled "提示", "警告" and "错误", with the information,
// exclamation and stop-sign icons. Answer 1.
int f_showinfo(std::string_view text);
int f_showwarn(std::string_view text);
int f_showerror(std::string_view text);
// A question with Yes and No; `default_button` (the 2 every caller passes)
// makes No the default. Answers 1 for Yes, 2 for No.
int f_showask(std::string_view text, int default_button = 2);

// Files and pictures --------------------------------------------------------------
// Writes the bytes to the file, replacing it; the file appears whole or not at
// all. 1, or -1 when it cannot be written (the folder must exist).
int f_filewrite(const rt::Blob& data, std::string_view path);
// Tells a picture's type from its first bytes: "jpg", "png", "gif" or "bmp",
// else "". `length` is the file's length as the caller read it; a length
// below 1 gives "". Answers 1 when a type was found, 0 when not, -1 when the
// file cannot be read or is not a regular file (never waiting on it).
int f_getpicturetype(std::string_view path, long length, std::string& type);

// Data views ----------------------------------------------------------------------
// 1 when the control's current layout has an object (column, text, picture,
// ...) of that name, -1 when not or when there is no control.
int f_check_column(const rt::DataView& control, std::string_view name);
int f_check_column(const rt::DataView* control, std::string_view name);

// The database ----------------------------------------------------------------------
// Disconnects sqlca and connects it again; the control (when given) is bound
// to sqlca afterwards. 1 when connected again, -1 when not. The caller tells
// the user how it went: a lost connection before it is not told again.
int f_re_connect(rt::DataView* control = nullptr);
int f_re_connect(rt::DataView& control);

// Adds a line to the system log (`system_log`: the time, gs_cuserid and the
// text, cut to 255 bytes) on sqlca, without committing. True when written.
bool f_writelog(std::string_view text);

// The picture viewer ----------------------------------------------------------------
// Routes the runtime's Run for the Windows picture viewer ("rundll32.exe"
// with "shimgvw.dll,ImageView_Fullscreen <file>", in one text or split into
// arguments) to the Ui's open_document with the file. Every other program is
// refused (-1): the module runs no other program.
void install_run_hook();

}  // namespace host
