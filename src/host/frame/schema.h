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
// an older build up to date. `created` tells whether it was created now.
// Returns 0, or -1 when the database cannot be reached (SQLErrText says
// why). A database of any earlier version works as it is: an upgrade step
// that cannot be made now is tried again at the next start, and
// `unfinished_upgrade` is then the message that tells the user why
// (kUpgradeWaitsForOthers or kUpgradeRefused), else "".
int open_database(rt::Transaction& sqlca, bool& created, std::string& unfinished_upgrade);

// Why the upgrade was not made at this start: another session held what it
// changes past a brief wait (a lock, a busy database), or the database
// refused the change (a right it does not grant, a rule another program put
// on the table).
inline constexpr const char* kUpgradeWaitsForOthers =
    "数据库需要升级，但它正被其他程序使用，这次没有升级。\n程序照常运行；关闭其他使用该数据库的程序后重新启动即可完成升级。";
inline constexpr const char* kUpgradeRefused =
    "数据库需要升级，但数据库拒绝了这次修改，这次没有升级。\n程序照常运行，数据没有改变；下次启动时将再次尝试，如一直如此，请联系数据库管理员。";

}  // namespace host
