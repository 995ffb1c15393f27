// The tables of the fixed-asset module and the few the host keeps for it.
//
// Money, prices and quantities of accessories carry 6 decimal places, the
// depreciation rates 16; dates are the 10-character texts of f_getdate.
#include "host/frame/schema.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/frame/settings.h"
#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"

namespace host {

namespace {

using rt::ColumnDef;
using rt::IndexDef;
using rt::TableDef;

constexpr int kMoneyDigits = 18;  // decimal(6): 12 digits before the point
constexpr int kRateDigits = 28;   // decimal(16): 12 digits before the point

ColumnDef text(const char* name, int bytes) { return ColumnDef::text(name, bytes); }
ColumnDef whole(const char* name) { return ColumnDef::whole(name); }
ColumnDef money(const char* name) { return ColumnDef::decimal(name, kMoneyDigits, 6); }
ColumnDef rate(const char* name) { return ColumnDef::decimal(name, kRateDigits, 16); }
ColumnDef id() { return ColumnDef::id("id"); }
IndexDef index(std::string name, std::vector<std::string> columns, bool unique = false) {
  return IndexDef{std::move(name), std::move(columns), unique};
}

std::vector<TableDef> build() {
  std::vector<TableDef> t;

  t.push_back({"Product_fixed",
               {
                   text("p_id", 50).not_null(),
                   text("p_name", 255),
                   text("p_sn", 100),
                   text("p_sort", 50),
                   text("p_brand", 50),
                   text("p_supplier", 50),
                   text("p_savedepartment", 50),
                   text("p_saveperson", 50),
                   text("p_address", 255),
                   text("p_addtype", 50),
                   text("p_oldtype", 50),
                   text("p_states", 50),
                   text("p_useperson", 50),
                   text("p_int", 50),
                   money("p_total"),
                   whole("p_qty"),
                   whole("p_maxyear"),
                   money("p_price"),
                   money("p_oldtotal"),
                   text("p_makedate", 10),
                   text("p_usedate", 10),
                   money("p_oldrate"),
                   text("p_indate", 10),
                   text("p_content1", 255),
                   text("p_content2", 255),
                   text("p_content3", 255),
                   text("p_content4", 255),
                   rate("p_yearrate"),
                   rate("p_monthrate"),
                   // An asset saved without a choice counts as not scrapped.
                   text("p_stop", 2).defaults_to(rt::Value("否")),
                   // The list position. It refuses nulls, so that no engine
                   // needs a rule for where nulls sort and the list reads its
                   // index in order (the lists order by it, then by the
                   // number, so that equal positions keep their places).
                   whole("sort").not_null().defaults_to(rt::Value(0)),
                   // Shown by the depreciation list, which computes them; never stored.
                   whole("p_useyear"),
                   whole("p_usemounth"),
                   money("p_mounthworth"),
                   money("p_allold"),
                   money("p_mounthold"),
               },
               {"p_id"},
               {index("product_fixed_order_ix", {"sort", "p_id"}), index("product_fixed_p_sort_ix", {"p_sort"}),
                // The host's lists offer what the assets hold: each reads its
                // index instead of the table.
                index("product_fixed_p_int_ix", {"p_int"}), index("product_fixed_p_brand_ix", {"p_brand"}),
                index("product_fixed_keeper_ix", {"p_saveperson", "p_savedepartment"}),
                index("product_fixed_user_ix", {"p_useperson", "p_savedepartment"}),
                index("product_fixed_department_ix", {"p_savedepartment"})}});

  t.push_back({"product_photo_fixed",
               {text("p_id", 50).not_null(), ColumnDef::blob("photo"), text("path", 1000)},
               {"p_id"},
               {}});

  t.push_back({"Product_fixed_append",
               {id(), text("num", 50), text("p_name", 255), text("p_size", 50), text("p_place", 50),
                text("p_int", 50), money("p_qty"), money("p_price"), money("p_total"),
                text("p_content", 255)},
               {},
               {index("product_fixed_append_num_ix", {"num"})}});

  t.push_back({"Product_fixed_files",
               {id(), text("num", 50), text("filename", 255), text("filedate", 10),
                text("filepath", 255), text("saveperson", 50), text("content", 255),
                text("filetype", 50), ColumnDef::blob("doc")},
               {},
               {index("product_fixed_files_num_ix", {"num"})}});

  t.push_back({"Product_fixed_change",
               {id(), text("num", 50), text("mdate", 10), text("reason", 255),
                text("p_states", 50), text("p_statesend", 50), text("p_savedepartment", 50),
                text("p_savedepartmentend", 50), text("p_saveperson", 50),
                text("p_savepersonend", 50), text("p_address", 255), text("p_addressend", 255),
                money("p_total"), money("p_totalend"), whole("p_qty"), whole("p_qtyend"),
                text("keyman", 50), text("p_content", 255)},
               {},
               {index("product_fixed_change_num_ix", {"num"})}});

  t.push_back({"Product_fixed_repair",
               {id(), text("num", 50), text("mdate", 10), text("reason", 255), whole("p_qty"),
                text("devdate", 10), money("p_price"), text("p_content1", 255),
                text("p_content2", 255), text("p_repairstates", 1), text("keyman", 50)},
               {},
               {index("product_fixed_repair_num_ix", {"num"})}});

  t.push_back({"Product_fixed_borrow",
               {id(), text("num", 50), text("person", 50), text("department", 50),
                text("personend", 50), text("departmentend", 50), text("borrowdate", 10),
                text("rebackdate", 10), whole("p_qty"), text("content", 255), text("backdate", 10),
                text("keyman", 50), text("backcontent", 255)},
               {},
               {index("product_fixed_borrow_num_ix", {"num"})}});

  t.push_back({"product_sort_fixed",
               {id(), text("lvname", 50).not_null(), text("lvprt", 50), whole("sort")},
               {},
               {index("product_sort_fixed_lvname_ix", {"lvname"}, true)}});

  t.push_back({"temp_sort",
               {text("username", 50), text("typename", 50)},
               {},
               {index("temp_sort_username_ix", {"username"})}});

  // The host's own tables.
  t.push_back({"config", {whole("dbversion")}, {}, {}});
  t.push_back({"units", {id(), text("pname", 50).not_null()}, {},
               {index("units_pname_ix", {"pname"}, true)}});
  t.push_back({"brands", {id(), text("pname", 50).not_null()}, {},
               {index("brands_pname_ix", {"pname"}, true)}});
  t.push_back({"departments", {id(), text("name", 50).not_null()}, {},
               {index("departments_name_ix", {"name"}, true)}});
  t.push_back({"employees", {id(), text("name", 50).not_null(), text("department", 50)}, {},
               {index("employees_name_ix", {"name"})}});
  t.push_back({"users", {text("userid", 50).not_null(), text("name", 50)}, {"userid"}, {}});
  // One row per user, window and right ("新增", "修改", "删除"); purview "Y" grants it.
  t.push_back({"user_rights",
               {id(), text("userid", 50).not_null(), text("window_name", 100).not_null(),
                text("right_name", 20).not_null(), text("purview", 1)},
               {},
               {index("user_rights_user_ix", {"userid", "window_name"})}});
  t.push_back({"system_log",
               {id(), text("logdate", 19), text("userid", 50), text("content", 255)},
               {},
               {}});
  return t;
}

// The versions a database records in config.dbversion:
//   1  the first tables, Product_fixed keyed by p_id;
//   2  Product_fixed.sort refuses nulls;
//   3  made or rebuilt by an earlier build that gave Product_fixed a generated
//      column `id` as its key (p_id kept unique by an index of its own);
//   4  Product_fixed has the indexes its lists read: by position and number,
//      and by each value the host's lists offer.
// This build makes version 4 with p_id as the key. It reads and writes no
// `id`, so a table of version 3 keeps that column and works as it is; no
// step ever makes a table anew, drops a column or deletes a row. Every
// version works: the steps only make positions strict and lists quick, so
// one that cannot be made now leaves the program working and is tried again
// at the next start.
constexpr long kSchemaVersion = 4;

// One step of the upgrade: brings a database of an earlier version (the one
// before it in this list) to `version`.
struct UpgradeStep {
  long version;
  int (*run)(rt::Transaction& sqlca);
};

constexpr UpgradeStep kUpgrades[] = {
    // A null position sorted first; 0, the default, sorts first too.
    {2, [](rt::Transaction& sqlca) { return sqlca.SetNotNull("Product_fixed", "sort", rt::Value(0L)); }},
    // Creates only what is missing: the table and its columns stay as found.
    {4, [](rt::Transaction& sqlca) { return sqlca.CreateTable(*find_table("Product_fixed")); }},
};

// Brings a database made by an older build up to this one's rules, each
// step in a transaction of its own, recorded in config.dbversion. A step
// that fails is rolled back and the steps after it wait for the next start;
// `unfinished` then tells the user why, in the program's words (else "").
// False when the version cannot be read or the connection was lost.
bool upgrade_schema(rt::Transaction& sqlca, std::string& unfinished) {
  unfinished.clear();
  rt::Value stored;
  if (sqlca.SelectInto("select max(dbversion) from config", {}, {&stored}) != 0) {
    sqlca.Rollback();
    return false;
  }
  // A database without a version is taken as this build's.
  long version = stored.is_null() ? kSchemaVersion : stored.to_long();
  for (const UpgradeStep& step : kUpgrades) {
    if (version >= step.version) continue;
    const bool done = sqlca.WaitBrieflyForOthers() == 0 && step.run(sqlca) == 0 &&
                      sqlca.Execute("update config set dbversion = ?", {rt::Value(step.version)}) == 0 &&
                      sqlca.Commit() == 0;
    if (!done) {
      // A connection lost on the way is neither: the start cannot go on.
      if (!sqlca.IsConnected()) return false;
      unfinished = sqlca.HeldByOther() ? kUpgradeWaitsForOthers : kUpgradeRefused;
      break;
    }
    version = step.version;
  }
  sqlca.Rollback();
  return true;
}

}  // namespace

const std::vector<rt::TableDef>& schema() {
  static const std::vector<rt::TableDef> tables = build();
  return tables;
}

const rt::TableDef* find_table(std::string_view name) {
  for (const rt::TableDef& t : schema())
    if (rt::dw::iequals(t.name, name)) return &t;
  return nullptr;
}

int create_schema(rt::Transaction& sqlca) {
  // The rollback would overwrite the reason the caller is to read.
  auto fail = [&sqlca] {
    const std::string why = sqlca.SQLErrText;
    sqlca.Rollback();
    sqlca.SQLCode = -1;
    sqlca.SQLErrText = why;
    return -1;
  };
  for (const rt::TableDef& t : schema())
    if (sqlca.CreateTable(t) != 0) return fail();
  rt::Value rows;
  if (sqlca.SelectInto("select count(1) from config", {}, {&rows}) != 0 ||
      (rows.to_long() == 0 &&
       sqlca.Execute("insert into config (dbversion) values (?)", {rt::Value(kSchemaVersion)}) != 0) ||
      sqlca.Commit() != 0)
    return fail();
  return 0;
}

bool schema_exists(rt::Transaction& sqlca) {
  rt::Value rows;
  const bool exists = sqlca.SelectInto(rt::Transaction::kProbeSql, {}, {&rows}) == 0;
  sqlca.Rollback();
  return exists;
}

namespace {

// The first section header of the file that lacks its closing "]", or "".
std::string broken_section_header(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const std::string text(rt::dw::trim(line));
    if (!text.empty() && text.front() == '[' && text.find(']') == std::string::npos) return text;
  }
  return {};
}

}  // namespace

std::string configure_database(rt::Transaction& sqlca, const std::string& data_folder) {
  sqlca.Bounds = database_wait_bounds(data_folder);
  const char* env = std::getenv("FA_DATABASE");
  if (env != nullptr && *env != '\0') {
    sqlca.DBMS = "PostgreSQL";
    sqlca.Database = env;
    return {};
  }
  const std::filesystem::path folder(data_folder);
  const std::string file = config_file(data_folder);
  if (const std::string header = broken_section_header(file); !header.empty())
    return "config.ini 中的节名“" + header + "”缺少“]”，无法确定数据库设置。";
  const rt::ProfileFile ini = rt::ProfileFile::read(file);
  const std::string dbms = ini.string("database", "dbms", "SQLite");
  // An empty connect names no file: SQLite then opens the default one.
  const std::string connect = ini.string("database", "connect", "");
  const std::string engine = rt::Lower(rt::dw::trim(dbms));  // an empty value keeps the default
  if (engine.starts_with("postgres")) {
    sqlca.DBMS = "PostgreSQL";
    sqlca.Database = connect;
  } else if (engine == "sqlite" || engine.empty()) {
    sqlca.DBMS = "SQLite";
    sqlca.Database = (folder / (connect.empty() ? "fixed_assets.db" : connect)).string();
  } else {
    return "config.ini 的 [database] 设置 dbms=" + dbms + " 无法识别：只能是 SQLite 或 PostgreSQL。";
  }
  return {};
}

int open_database(rt::Transaction& sqlca, bool& created, std::string& unfinished_upgrade) {
  created = false;
  unfinished_upgrade.clear();
  if (sqlca.Connect() != 0) return -1;
  if (schema_exists(sqlca)) return upgrade_schema(sqlca, unfinished_upgrade) ? 0 : -1;
  if (create_schema(sqlca) != 0) return -1;
  created = true;
  return 0;
}

}  // namespace host
