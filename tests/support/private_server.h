// A PostgreSQL server of the test process's own, for the tests that end its
// sessions, stop it and start it again, or pause its processes: the shared
// test server (FA_TEST_PG) is never stopped or paused.
//
// Like scripts/test.sh's, the server lives in a temporary folder under /tmp
// and listens only on a socket inside that folder; as root it runs as the
// postgres user. It starts on first use, once per process, and is stopped
// and removed when the process ends (or when a watchdog ends it early, see
// shut_down). Without PostgreSQL's server binaries there is none, and the
// tests that need it are skipped.
//
// OnPrivateServer<Fixture> runs a database fixture's PostgreSQL cases on it;
// instantiate such a suite with FA_INSTANTIATE_ON_PRIVATE_SERVER.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/databases.h"

extern char** environ;

namespace fa_test {

class PrivateServer {
 public:
  // The server of this process, started now when need be; nullptr, with
  // `why_none` saying why, when there is none.
  static PrivateServer* get(std::string& why_none) {
    static std::string failure;
    std::unique_ptr<PrivateServer>& server = instance();
    if (!server && failure.empty()) {
      auto started = std::unique_ptr<PrivateServer>(new PrivateServer());
      if (started->start_first(failure)) server = std::move(started);
    }
    why_none = failure;
    return server.get();
  }
  // Ends the server at once, whatever state it is in, and removes its
  // folder: a watchdog ending the process. Nothing is resumed, so a test
  // still waiting on the server goes on waiting until the process ends.
  static void shut_down() {
    if (PrivateServer* server = instance().get()) server->kill_now();
  }

  ~PrivateServer() {
    if (killed_) return;
    resume();
    if (std::filesystem::exists(folder_ / "data" / "postmaster.pid"))
      pg_ctl({"stop", "-m", "immediate", "-w", "-t", "30"});
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  PrivateServer(const PrivateServer&) = delete;
  PrivateServer& operator=(const PrivateServer&) = delete;

  const std::string& conninfo() const { return conninfo_; }

  // A fast shutdown: the server ends every session and is gone until start().
  bool stop() {
    resume();
    return pg_ctl({"stop", "-m", "fast", "-w", "-t", "60"});
  }
  bool start() { return pg_ctl({"start", "-w", "-t", "60", "-l", (folder_ / "server.log").string(), "-o", options()}); }

  // Every process of the server stops where it is (SIGSTOP), as on a machine
  // that is paused or swapped out; resume() lets them go on.
  void pause() {
    if (paused_) return;
    for (pid_t pid : processes()) ::kill(pid, SIGSTOP);
    paused_ = true;
  }
  void resume() {
    if (!paused_) return;
    for (pid_t pid : paused_pids_) ::kill(pid, SIGCONT);
    paused_ = false;
  }

 private:
  PrivateServer() = default;

  void kill_now() {
    killed_ = true;
    const std::vector<pid_t> all = processes();
    for (pid_t pid : all) ::kill(pid, SIGKILL);
    for (int tries = 0; !all.empty() && ::kill(all.front(), 0) == 0 && tries < 100; ++tries) ::usleep(50000);
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }

  static std::unique_ptr<PrivateServer>& instance() {
    static std::unique_ptr<PrivateServer> server;
    return server;
  }

  static std::string server_binaries() {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
      if (std::filesystem::exists(entry.path() / "bin" / "initdb")) found.push_back(entry.path() / "bin");
    }
    if (found.empty()) return {};
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return std::stoi(a.parent_path().filename().string()) < std::stoi(b.parent_path().filename().string());
    });
    return found.back().string();
  }

  bool start_first(std::string& failure) {
    bin_ = server_binaries();
    if (bin_.empty()) {
      failure = "no PostgreSQL server binaries under /usr/lib/postgresql";
      return false;
    }
    // Under /tmp whatever TMPDIR says: the socket's path must stay short.
    std::string pattern = "/tmp/fa-loss-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      failure = "no folder for a private PostgreSQL server";
      return false;
    }
    folder_ = pattern;
    // The server refuses to run as root: as root it runs as the postgres user.
    if (::geteuid() == 0) {
      const passwd* pg = ::getpwnam("postgres");
      if (pg == nullptr || ::chown(folder_.c_str(), pg->pw_uid, pg->pw_gid) != 0) {
        failure = "no postgres user to run a private PostgreSQL server as";
        return false;
      }
      as_postgres_ = {"runuser", "-u", "postgres", "--"};
    }
    std::random_device random;
    port_ = 20000 + static_cast<int>(random() % 40000);
    if (!run({bin_ + "/initdb", "-D", (folder_ / "data").string(), "-E", "UTF8", "--locale=C.UTF-8", "-A", "trust",
              "-U", "fa_test", "--no-sync"}) ||
        !start() ||
        !run({bin_ + "/createdb", "-h", folder_.string(), "-p", std::to_string(port_), "-U", "fa_test", "fa_test"})) {
      failure = "the private PostgreSQL server did not start (see " + (folder_ / "server.log").string() + ")";
      return false;
    }
    conninfo_ = "host=" + folder_.string() + " port=" + std::to_string(port_) + " user=fa_test dbname=fa_test";
    return true;
  }

  std::string options() const {
    return "-c listen_addresses= -p " + std::to_string(port_) + " -k " + folder_.string() +
           " -c fsync=off -c full_page_writes=off -c max_connections=100";
  }

  bool pg_ctl(const std::vector<std::string>& args) {
    std::vector<std::string> command{bin_ + "/pg_ctl", "-D", (folder_ / "data").string()};
    command.insert(command.end(), args.begin(), args.end());
    return run(command);
  }

  // Runs a program of the server (as the postgres user when we are root),
  // without a shell, its output going to the server's log folder.
  bool run(const std::vector<std::string>& args) const {
    std::vector<std::string> command = as_postgres_;
    command.insert(command.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : command) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&files, folder_.c_str());
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

  // The postmaster and its children, postmaster first.
  std::vector<pid_t> processes() {
    paused_pids_.clear();
    std::ifstream pid_file(folder_ / "data" / "postmaster.pid");
    pid_t postmaster = 0;
    if (!(pid_file >> postmaster) || postmaster <= 0) return {};
    paused_pids_.push_back(postmaster);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
      const std::string name = entry.path().filename().string();
      if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
      std::ifstream stat(entry.path() / "stat");
      std::string line;
      std::getline(stat, line);
      // "pid (comm) state ppid ...": the name may hold blanks and parentheses.
      const size_t close = line.rfind(')');
      if (close == std::string::npos) continue;
      std::istringstream rest(line.substr(close + 1));
      std::string state;
      pid_t parent = 0;
      if (rest >> state >> parent && parent == postmaster) paused_pids_.push_back(std::stoi(name));
    }
    return paused_pids_;
  }

  std::string bin_;
  std::filesystem::path folder_;
  std::vector<std::string> as_postgres_;
  int port_ = 0;
  std::string conninfo_;
  bool paused_ = false;
  bool killed_ = false;
  std::vector<pid_t> paused_pids_;
};

// A database fixture whose PostgreSQL cases run on the private server.
template <class Fixture>
class OnPrivateServer : public Fixture {
 protected:
  std::string postgres_server(std::string& why_none) override {
    PrivateServer* server = PrivateServer::get(why_none);
    return server != nullptr ? server->conninfo() : std::string();
  }
  PrivateServer& server() {
    std::string why_none;
    return *PrivateServer::get(why_none);
  }
};

}  // namespace fa_test

#define FA_INSTANTIATE_ON_PRIVATE_SERVER(Fixture)                                          \
  INSTANTIATE_TEST_SUITE_P(PrivateServer, Fixture, testing::Values(fa_test::Engine::PostgreSQL), \
                           fa_test::engine_name)
