// The settings file "config.ini" of the program folder and the globals it
// fills. docs/settings.md lists every section, key and default; keep the two
// in step.
//
// A key that is missing keeps the default; a key that is present sets the
// setting to its text, an empty text included. gs_company has no default: a
// missing key leaves it null, which the printed sheets tell apart from an
// empty company name. The database keys ([database] dbms and connect) are
// read by configure_database in schema.h, which takes the bounds of the
// waits on the server from here; this file reads everything else.
#pragma once

#include <string>

#include "runtime/db/transaction.h"

namespace host {

// Every setting but the photo client's bounds to its default (reset_globals
// calls this).
void apply_default_settings();
// The photo client's bounds to their defaults (reset_globals calls this
// too). Apart from apply_default_settings, which also runs while the
// globals are made, before the photo client of another file may exist.
void apply_default_photo_options();

// Applies the defaults, then reads "config.ini" in `program_folder` (a missing
// file is no error): gs_path becomes that folder, absolute and ending in "/",
// and is used as named (a "\" in it is part of a name: rt::set_named_folder),
// and the current user becomes [login] user (default "管理员"). Returns 1 when
// the file was read, 0 when there was none.
int load_settings(const std::string& program_folder);

// The settings file of a program folder: the folder as gs_path writes it
// (absolute, ending in "/") + "config.ini".
std::string config_file(const std::string& program_folder);

// How long a call may wait for the database server: [database]
// connecttimeout and timeout of "config.ini" in `program_folder`, in seconds;
// the defaults where a key is missing or out of range.
rt::WaitBounds database_wait_bounds(const std::string& program_folder);

}  // namespace host
