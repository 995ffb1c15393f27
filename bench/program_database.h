// What the benchmarks that run the program's own windows share: a database
// of the program's schema in a scratch folder of their own, and a sheet
// opened as the program opens it at start.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "host/frame/globals.h"
#include "host/frame/schema.h"
#include "host/frame/w_main.h"
#include "runtime/core/application.h"

namespace bench {

// The folder `name` under the temporary folder, made afresh, holding an
// SQLite database of the program's schema; the host's globals reset to
// their defaults (the data folder is the scratch folder) and `sqlca`
// connected to it. The connection and the folder go with the object.
class ProgramDatabase {
 public:
  explicit ProgramDatabase(const char* name) : folder_(std::filesystem::temp_directory_path() / name) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    path_ = (folder_ / "bench.db").string();
    host::reset_globals();
    host::gs_path = folder_.string() + "/";
    host::sqlca.DBMS = "SQLite";
    host::sqlca.Database = path_;
    if (host::sqlca.Connect() != 0 || host::create_schema(host::sqlca) != 0)
      std::fprintf(stderr, "database: %s\n", host::sqlca.SQLErrText.c_str());
  }
  ~ProgramDatabase() {
    host::sqlca.Disconnect();
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  ProgramDatabase(const ProgramDatabase&) = delete;
  ProgramDatabase& operator=(const ProgramDatabase&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::filesystem::path folder_;
  std::string path_;
};

// The main window opened and the sheet of class `class_name` opened in its
// tab strip under `key`, its start-up done and its read ended.
template <class Sheet>
Sheet* open_sheet(const char* class_name, const char* key) {
  host::MainWindow* main = host::open_main_window();
  auto* sheet = dynamic_cast<Sheet*>(main->wf_open_sheet(class_name, key, key));
  rt::Application::current().drain();
  host::sqlca.Rollback();
  return sheet;
}

}  // namespace bench
