// The host's parts that use the database, on both engines: users and rights
// (as the ancestors ask them), the system log inside the caller's
// transaction, and reconnecting sqlca.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/rights.h"
#include "host/frame/w_main.h"
#include "host_test_support.h"
#include "support/module_fixture.h"

namespace {

using host::st_windows_purview;
using host_test::Log;

// FA_INSTANTIATE_ON_ENGINES on the next line runs every TEST_P in this file against each engine it
// lists. The same expectations must therefore hold on all of them.
class HostDatabaseTest : public fa_test::ModuleTest {};

FA_INSTANTIATE_ON_ENGINES(HostDatabaseTest);

// Rights are read from the user_rights rows. When two rows name the same user, window and right,
// the row inserted last decides, and a blank purview counts as not held.
TEST_P(HostDatabaseTest, RightsComeFromTheTablesAndTheLastRowDecides) {
  auto& t = host::sqlca;
  ASSERT_EQ(host::save_user(t, "张三", "张三"), 0);
  // Saving the same user id twice changes the stored row instead of adding one, which the count of
  // one after the commit proves.
  ASSERT_EQ(host::save_user(t, "张三", "张三丰"), 0);  // a second save updates
  ASSERT_EQ(host::set_right(t, "张三", "固定资产管理", "新增", true), 0);
  ASSERT_EQ(host::set_right(t, "张三", "固定资产管理", "修改", false), 0);
  ASSERT_EQ(host::set_right(t, "张三", "资产类别设置", "删除", true), 0);
  // Rows for someone who is no user.
  ASSERT_EQ(host::set_right(t, "李四", "固定资产管理", "新增", true), 0);
  // Two rows for one right: the later one counts.
  ASSERT_EQ(t.Execute("insert into user_rights (userid, window_name, right_name, purview) values (?, ?, ?, ?)",
                      {"张三", "固定资产管理", "删除", "Y"}), 0);
  // The "Y" row for this right was inserted just before this blank one, so the case table expects
  // the right not held: the later row wins.
  ASSERT_EQ(t.Execute("insert into user_rights (userid, window_name, right_name, purview) values (?, ?, ?, ?)",
                      {"张三", "固定资产管理", "删除", ""}), 0);
  // Committed so these rows stay for every lookup below. Only the extra right added near the end
  // is left uncommitted and dropped by the rollback.
  ASSERT_EQ(t.Commit(), 0);
  EXPECT_EQ(count("select count(1) from users"), 1);

  // Each case gives a user (possibly null), a window and a right, and whether find_purview must
  // report it held. The administrator name has no rows yet is expected to hold its right. A null
  // user holds nothing, and so does a name that has rows but no user record.
  struct Case {
    host::NullableText user;
    const char* window;
    const char* right;
    bool held;
  } cases[] = {
      {host::NullableText("张三"), "固定资产管理", "新增", true},
      {host::NullableText("张三"), "固定资产管理", "修改", false},
      {host::NullableText("张三"), "固定资产管理", "删除", false},
      {host::NullableText("张三"), "资产类别设置", "删除", true},
      {host::NullableText("张三"), "资产类别设置", "新增", false},
      {host::NullableText("李四"), "固定资产管理", "新增", false},
      {host::NullableText("管理员"), "固定资产管理", "删除", true},
      {host::NullableText(), "固定资产管理", "新增", false},
  };
  // The streamed user, window and right name the failing case in the test output.
  for (const auto& c : cases)
    EXPECT_EQ(host::find_purview(t, c.user, c.window, c.right), c.held)
        << c.user.str() << " " << c.window << " " << c.right;

  // load_purview lists the three standard rights in a fixed order, each "Y" or "N". A right with
  // no row, or whose last row is blank, comes out "N".
  EXPECT_EQ(host::load_purview(t, host::NullableText("张三"), "固定资产管理"),
            (std::vector<st_windows_purview>{{"新增", "Y"}, {"修改", "N"}, {"删除", "N"}}));
  // Rows for a name without a user record are ignored, so all three read "N".
  EXPECT_EQ(host::load_purview(t, host::NullableText("李四"), "固定资产管理"),
            (std::vector<st_windows_purview>{{"新增", "N"}, {"修改", "N"}, {"删除", "N"}}));
  // A right beyond the three standard ones is listed after them.
  ASSERT_EQ(host::set_right(t, "张三", "固定资产管理", "打印", true), 0);
  // Only the last entry is checked: the extra right follows the standard three.
  EXPECT_EQ(host::load_purview(t, host::NullableText("张三"), "固定资产管理").back(),
            (st_windows_purview{"打印", "Y"}));
  // Drops the uncommitted extra right.
  t.Rollback();
}

TEST_P(HostDatabaseTest, AncestorsAskTheRightsOfTheCurrentUserForTheirKey) {
  auto& t = host::sqlca;
  ASSERT_EQ(host::save_user(t, "王五", ""), 0);
  ASSERT_EQ(host::set_right(t, "王五", "资产类别设置", "修改", true), 0);
  ASSERT_EQ(host::set_right(t, "王五", "测试表单", "删除", true), 0);
  ASSERT_EQ(t.Commit(), 0);
  // The rights looked up below belong to whoever is set as current user here.
  host::set_current_user(host::NullableText("王五"));

  std::vector<st_windows_purview> seen;
  bool may_edit = false;
  // The scripted UI runs this callback once the named window opens. It captures the list the
  // window loaded at open and what the window's own lookup answers, before the test goes on.
  ui().drive("w_test_window", [&](rt::Window& w) {
    auto& win = static_cast<host_test::w_test_window&>(w);
    seen = win.purview_at_open;
    may_edit = win.wf_find_purview("修改");
  });
  // The string passed to Open is the key the window loads its rights for, so only the right
  // granted under that key shows "Y".
  rt::Open<host_test::w_test_window>("资产类别设置");
  EXPECT_EQ(seen, (std::vector<st_windows_purview>{{"新增", "N"}, {"修改", "Y"}, {"删除", "N"}}));
  EXPECT_TRUE(may_edit);

  Log log;
  auto* main = host::open_main_window();
  // The sheet is opened through the main window with empty arguments. The expectations below match
  // only the row granted under "测试表单".
  auto* sheet = main->open_sheet<host_test::w_test_sheet>("", "", &log);
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->wf_find_purview("删除"));
  EXPECT_FALSE(sheet->wf_find_purview("新增"));
  // Asking leaves no statement's failure behind for the caller.
  EXPECT_EQ(t.Execute("insert into units (pname) values (?)", {"台"}), 0);
  t.Rollback();
  rt::Close(*main);
}

TEST_P(HostDatabaseTest, LogLineBelongsToTheCallersTransaction) {
  // The fixed clock and the current user become the log row's logdate and userid, which the query
  // further down matches.
  host::set_clock("2024-05-06 07:08:09");
  host::set_current_user(host::NullableText("张三"));
  auto& t = host::sqlca;
  // Left uncommitted, so the log line can be shown to share its fate.
  ASSERT_EQ(t.Execute("insert into units (pname) values (?)", {"件"}), 0);
  ASSERT_TRUE(host::f_writelog("张三将资产编号A1修改为A2"));
  // Counted through sqlca, the uncommitted log row is already visible inside the same transaction.
  EXPECT_EQ(count(host::sqlca, "select count(1) from system_log"), 1);
  // After the rollback, neither the log row nor the unit row is committed: f_writelog neither
  // commits on its own nor uses a separate transaction.
  ASSERT_EQ(t.Rollback(), 0);
  EXPECT_EQ(committed_count("select count(1) from system_log"), 0);
  EXPECT_EQ(committed_count("select count(1) from units"), 0);

  // The 300 bytes are cut to 255, which the query for 255 'x' characters below confirms.
  ASSERT_TRUE(host::f_writelog(std::string(300, 'x')));  // cut to the column's 255 bytes
  ASSERT_TRUE(host::f_writelog("张三将资产编号A1修改为A2"));
  ASSERT_EQ(t.Commit(), 0);
  EXPECT_EQ(committed_count("select count(1) from system_log where logdate = ? and userid = ? and content = ?",
                            {"2024-05-06 07:08:09", "张三", "张三将资产编号A1修改为A2"}),
            1);
  EXPECT_EQ(committed_count("select count(1) from system_log where content = ?", {std::string(255, 'x')}), 1);
}

TEST_P(HostDatabaseTest, ReconnectGivesAUsableTransactionOrSaysItFailed) {
  host_test::register_test_definitions();
  rt::DataWindow dw("d_host_test_grid");
  // One committed unit, so a Retrieve on the grid is expected to find exactly one row.
  ASSERT_EQ(host::sqlca.Execute("insert into units (pname) values (?)", {"套"}), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);
  // Reconnecting returns 1 and binds the grid to sqlca.
  ASSERT_EQ(host::f_re_connect(dw), 1);
  EXPECT_EQ(dw.transaction(), &host::sqlca);
  EXPECT_EQ(dw.Retrieve(), 1);

  // What a failed command left open is not stored by the reconnect.
  ASSERT_EQ(host::sqlca.Execute("insert into units (pname) values (?)", {"半截"}), 0);
  ASSERT_EQ(host::f_re_connect(dw), 1);
  EXPECT_EQ(committed_count("select count(1) from units where pname = ?", {"半截"}), 0);

  // Makes the next connect fail: f_re_connect then returns -1 and sqlca stays disconnected.
  host::sqlca.faults().fail_connect = true;
  EXPECT_EQ(host::f_re_connect(), -1);
  EXPECT_FALSE(host::sqlca.IsConnected());
  // The following call connects again. The count of one shows only the first committed unit
  // survived.
  EXPECT_EQ(host::f_re_connect(), 1);
  EXPECT_EQ(count(host::sqlca, "select count(1) from units"), 1);
}

}  // namespace
