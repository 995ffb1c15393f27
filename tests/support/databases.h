// The test databases: one fresh, empty database per test on each engine.
//
// SQLite always runs, in a file of its own under a temporary folder.
// PostgreSQL runs when the environment variable FA_TEST_PG holds a libpq
// connection string (scripts/test.sh starts a private server and sets it);
// each test then gets a schema of its own, made the connection's search_path,
// so tests running in parallel never meet. Without the variable the
// PostgreSQL cases are skipped.
//
// Use: derive the fixture from fa_test::DatabaseTest, write TEST_P cases
// against sqlca(), and instantiate with FA_INSTANTIATE_ON_ENGINES(Fixture).
// A test that needs the program's tables calls host::create_schema(sqlca()).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "runtime/db/transaction.h"

namespace fa_test {

enum class Engine { SQLite, PostgreSQL };

inline const char* engine_label(Engine e) { return e == Engine::SQLite ? "SQLite" : "PostgreSQL"; }
// How GoogleTest shows the parameter in test names and messages.
inline void PrintTo(Engine e, std::ostream* os) { *os << engine_label(e); }

// The libpq connection string of the test server, or "" when there is none.
inline std::string postgres_conninfo() {
  const char* v = std::getenv("FA_TEST_PG");
  return v ? std::string(v) : std::string();
}

inline std::vector<Engine> engines() { return {Engine::SQLite, Engine::PostgreSQL}; }

inline std::string engine_name(const testing::TestParamInfo<Engine>& info) {
  return engine_label(info.param);
}

// A name no other test process picks: process id, a counter and randomness.
inline std::string unique_name(const char* prefix) {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  return std::string(prefix) + std::to_string(::getpid()) + "_" + std::to_string(++counter) +
         "_" + std::to_string(rd() % 1000000);
}

// One private database. For PostgreSQL the schema is made and dropped through
// a connection of its own, on the server `base` names (FA_TEST_PG's unless
// told otherwise).
class TestDatabase {
 public:
  explicit TestDatabase(Engine engine, std::string base = postgres_conninfo()) : engine_(engine) {
    if (engine_ == Engine::SQLite) {
      folder_ = std::filesystem::temp_directory_path() / unique_name("fa_test_");
      std::filesystem::create_directories(folder_);
      database_ = (folder_ / "test.db").string();
      available_ = true;
      return;
    }
    if (base.empty()) return;
    schema_ = unique_name("t");
    admin_.DBMS = "PostgreSQL";
    admin_.Database = base;
    admin_.SetAutoCommit(true);
    if (admin_.Connect() != 0 || admin_.Execute("CREATE SCHEMA " + schema_) != 0) {
      error_ = "cannot prepare the PostgreSQL test schema: " + admin_.SQLErrText;
      return;
    }
    database_ = with_search_path(base, schema_);
    available_ = true;
  }

  ~TestDatabase() {
    if (engine_ == Engine::SQLite) {
      std::error_code ec;
      if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    } else if (available_) {
      admin_.Execute("DROP SCHEMA " + schema_ + " CASCADE");
      admin_.Disconnect();
    }
  }

  TestDatabase(const TestDatabase&) = delete;
  TestDatabase& operator=(const TestDatabase&) = delete;

  Engine engine() const { return engine_; }
  bool available() const { return available_; }
  const std::string& error() const { return error_; }
  const std::string& database() const { return database_; }
  const std::string& schema() const { return schema_; }
  // The SQLite file's folder (empty for PostgreSQL).
  const std::filesystem::path& folder() const { return folder_; }

  // Points a transaction object at this database (not yet connected).
  void configure(rt::Transaction& t) const {
    t.DBMS = engine_label(engine_);
    t.Database = database_;
  }
  // A second, independent connection to the same database.
  std::unique_ptr<rt::Transaction> connect() const {
    auto t = std::make_unique<rt::Transaction>();
    configure(*t);
    if (t->Connect() != 0) return nullptr;
    return t;
  }
  // A connection of its own for statements about the server (PostgreSQL).
  rt::Transaction& admin() { return admin_; }

 private:
  // libpq takes "options" both in key=value strings and in URIs.
  static std::string with_search_path(const std::string& base, const std::string& schema) {
    if (base.rfind("postgresql://", 0) == 0 || base.rfind("postgres://", 0) == 0) {
      return base + (base.find('?') == std::string::npos ? "?" : "&") +
             "options=-csearch_path%3D" + schema;
    }
    return base + " options='-csearch_path=" + schema + "'";
  }

  Engine engine_;
  bool available_ = false;
  std::string error_;
  std::string database_;
  std::string schema_;
  std::filesystem::path folder_;
  rt::Transaction admin_;
};

// A fixture run once per engine with a connected `sqlca` on a fresh database.
class DatabaseTest : public testing::TestWithParam<Engine> {
 protected:
  void SetUp() override {
    std::string why_none;
    const std::string server = GetParam() == Engine::PostgreSQL ? postgres_server(why_none) : std::string();
    db_ = std::make_unique<TestDatabase>(GetParam(), server);
    if (!db_->available()) {
      if (!db_->error().empty()) FAIL() << db_->error();
      GTEST_SKIP() << why_none;
    }
    sqlca_ = std::make_unique<rt::Transaction>();
    db_->configure(*sqlca_);
    ASSERT_EQ(sqlca_->Connect(), 0) << sqlca_->SQLErrText;
  }

  void TearDown() override {
    sqlca_.reset();  // closes before the database goes
    db_.reset();
  }

  // The PostgreSQL server the cases run on: FA_TEST_PG's, unless the fixture
  // has one of its own; "" (with the reason) skips them.
  virtual std::string postgres_server(std::string& why_none) {
    why_none = "FA_TEST_PG is not set: no PostgreSQL server to test on";
    return postgres_conninfo();
  }

  rt::Transaction& sqlca() { return *sqlca_; }
  TestDatabase& database() { return *db_; }
  Engine engine() const { return GetParam(); }
  bool on_postgres() const { return GetParam() == Engine::PostgreSQL; }

  // The rows a statement counts, through a connection of its own when asked
  // (to see only what is committed).
  long count(rt::Transaction& t, const std::string& sql, const std::vector<rt::Value>& params = {}) {
    rt::Value n;
    if (t.SelectInto(sql, params, {&n}) != 0) return -1;
    return static_cast<long>(n.to_long());
  }
  long count(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    return count(sqlca(), sql, params);
  }
  long committed_count(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    auto other = db_->connect();
    if (!other) return -1;
    const long n = count(*other, sql, params);
    other->Rollback();
    return n;
  }

 private:
  std::unique_ptr<TestDatabase> db_;
  std::unique_ptr<rt::Transaction> sqlca_;
};

}  // namespace fa_test

#define FA_INSTANTIATE_ON_ENGINES(Fixture)                                     \
  INSTANTIATE_TEST_SUITE_P(Engines, Fixture, testing::ValuesIn(fa_test::engines()), \
                           fa_test::engine_name)
