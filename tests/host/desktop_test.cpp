// The desktop opener starts its program without a shell: a path full of
// shell syntax arrives as one argument, and a missing program is a failure.
#include "host/services/desktop.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(OpenWithDesktop, ReportsWhetherTheProgramStarted) {
  EXPECT_TRUE(host::open_with_desktop("/tmp/a.jpg", "/bin/true"));
  EXPECT_TRUE(host::open_with_desktop("/tmp/a.jpg", "true"));  // looked up in PATH
  EXPECT_FALSE(host::open_with_desktop("/tmp/a.jpg", "/nonexistent/xdg-open"));
  EXPECT_FALSE(host::open_with_desktop("/tmp/a.jpg", "no-such-opener-program"));
  EXPECT_FALSE(host::open_with_desktop("", "/bin/true"));
}

TEST(OpenWithDesktop, PassesThePathAsOneArgument) {
  const fs::path dir = fa_test::make_temp_folder("desktop_");
  ASSERT_FALSE(dir.empty());
  const fs::path opener = dir / "opener";
  {
    // Records its argument count and first argument, then publishes them whole.
    std::ofstream(opener) << "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" << (dir / "out.tmp").string()
                          << "' && mv '" << (dir / "out.tmp").string() << "' '"
                          << (dir / "out").string() << "'\n";
  }
  fs::permissions(opener, fs::perms::owner_all);

  const struct {
    std::string path;
    std::string received;
  } cases[] = {
      {"/photos/A 1; rm -rf x $(id) `id` 'q\" |.jpg", "1|/photos/A 1; rm -rf x $(id) `id` 'q\" |.jpg"},
      {"-A1.jpg", "1|./-A1.jpg"},
  };
  for (const auto& c : cases) {
    fs::remove(dir / "out");
    ASSERT_TRUE(host::open_with_desktop(c.path, opener.string()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(dir / "out") && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::ifstream in(dir / "out");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.received);
  }
  fs::remove_all(dir);
}

}  // namespace
