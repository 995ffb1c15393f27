// The fixed-assets program, console stand-in: opens the database named by the
// data folder's settings, creates the schema on first start, and says so.
//
// Usage: fixed-assets [--data DIR]   (default ./data)
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>

#include "host/schema.h"
#include "runtime/transaction.h"

int main(int argc, char** argv) {
  std::string data = "./data";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) {
      data = argv[++i];
    } else if (arg.rfind("--data=", 0) == 0) {
      data = arg.substr(7);
    } else if (arg == "--help" || arg == "-h") {
      std::cout << "usage: fixed-assets [--data DIR]\n";
      return 0;
    } else {
      std::cerr << "fixed-assets: unknown argument " << arg << "\n";
      return 2;
    }
  }

  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  if (!std::filesystem::is_directory(data)) {
    std::cerr << "fixed-assets: cannot use the data folder " << data << "\n";
    return 1;
  }

  rt::Transaction sqlca;
  host::configure_database(sqlca, data);
  bool created = false;
  // The database's own message stays out of sight: it may name the server.
  if (host::open_database(sqlca, created) != 0) {
    std::cerr << "fixed-assets: cannot open the " << sqlca.DBMS << " database\n";
    return 1;
  }
  const std::string where = sqlca.DBMS == "SQLite" ? sqlca.Database : std::string("the server");
  if (created) {
    std::cout << "Created the database schema (" << sqlca.DBMS << ", " << where << ").\n";
  } else {
    std::cout << "The database is ready (" << sqlca.DBMS << ", " << where << ").\n";
  }
  sqlca.Disconnect();
  return 0;
}
