// The database schema: every table of the module and of the host, described
// once and created on either engine.
//
// Lengths of char(n) columns count GBK bytes and are checked by the database
// itself, so a value longer than its column is refused on every engine. Names
// are unquoted (the module writes `Product_fixed` and `product_fixed` alike).
// There are no foreign keys: the module does its own cascades.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "runtime/db/table_def.h"
#include "runtime/db/transaction.h"

namespace host {

// All tables, module tables first.
const std::vector<rt::TableDef>& schema();
// One table by name (case ignored); nullptr when there is none.
const rt::TableDef* find_table(std::string_view name);

// Creates the tables and indexes that are missing and the one row of
// `config` (so that the connection probe finds its table), then commits.
// Seeds nothing else. Returns 0, or -1 after rolling back (SQLErrText of
// `sqlca` says why).
int create_schema(rt::Transaction& sqlca);

// Whether the schema is there: the connection probe succeeds. Leaves no
// transaction open.
bool schema_exists(rt::Transaction& sqlca);

// Where the database is, from "config.ini" in the data folder: section
// "database", key "dbms" ("SQLite", the default, or "PostgreSQL") and key
// "connect" (PostgreSQL: a libpq connection string; SQLite: the file name,
// relative to the data folder, default "fixed_assets.db"). A non-empty
// environment variable FA_DATABASE overrides both with a PostgreSQL
// connection string. Sets DBMS, Database and the bounds of the waits on the
// server (settings.h) of `sqlca` and answers "".
// A file the program cannot be sure to understand — another engine than
// these two, or a section header without its closing "]" that may have
// swallowed the database section — is refused: the answer is a message for
// the user naming the setting, and `sqlca` is left unset.
std::string configure_database(rt::Transaction& sqlca, const std::string& data_folder);

// Connects and creates the schema when it is missing, or brings one made by
// an older build up to date (what it cannot do now it tries again at the
// next start). `created` tells whether it was created now. Returns 0; -1
// when the database cannot be reached (SQLErrText says why); kNotUpgraded
// when it is connected but older than this build can work on and could not
// be brought up to date now, because another session holds its tables.
inline constexpr int kNotUpgraded = -2;
int open_database(rt::Transaction& sqlca, bool& created);

}  // namespace host
