// How the host tells a lost database connection, on both engines: a
// command that failed because of it says "网络连接中断，请重试" in place of
// its own failure text, once, also when it failed without a word; a text
// that says its work is stored is shown as it is, the loss told after it; a
// question is asked as it is; f_re_connect's callers tell their own outcome; and the
// next command connects again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/object.h"
#include "support/module_fixture.h"

namespace {

class LostConnectionRulesTest : public fa_test::ModuleTest {
 protected:
  // A screen's command, as the front end delivers it; the connection is
  // lost when the command starts, its first statement having written.
  void command_losing_its_connection(const std::function<void()>& failure_path) {
    command([&] {
      ASSERT_EQ(write(), 0);
      host::sqlca.faults().drop_connection = true;
      ASSERT_EQ(write(), -1);
      failure_path();
    });
  }
  void command(const std::function<void()>& script) {
    rt::Object screen;
    screen.on("ue_command", [&] { script(); });
    app().user_event(screen, "ue_command");
  }
  int write() { return host::sqlca.Execute("insert into system_log (content) values ('x')"); }
  // Each message box as "title|text".
  std::vector<std::string> told() {
    std::vector<std::string> out;
    for (const rt::UiCall& call : ui().calls("MessageBox")) out.push_back(call.args[0] + "|" + call.args[1]);
    return out;
  }
};
FA_INSTANTIATE_ON_ENGINES(LostConnectionRulesTest);

TEST_P(LostConnectionRulesTest, ACommandThatLostItsConnectionSaysSoOnceInPlaceOfItsOwnText) {
  const std::string lost = std::string("警告|") + host::kConnectionLost;
  struct Case {
    const char* what;
    std::function<void()> failure_path;
    std::vector<std::string> told;
  } cases[] = {
      {"its failure text", [] { host::f_showerror("保存失败"); }, {lost}},
      {"two failure texts",
       [] {
         rt::MessageBox("提示", "处理树信息出错  ");
         host::f_showinfo("该资产不存在了");
       },
       {lost}},
      {"a second message after another failed call",
       [&] {
         host::f_showerror("保存失败");
         EXPECT_EQ(write(), -1);
         host::f_showinfo("该资产不存在了");
       },
       {lost}},
      {"no word at all", [] {}, {lost}},
      {"its work stored before the loss", [] { host::tell_done("保存成功"); }, {"提示|保存成功", lost}},
      {"a failure, then its work stored",
       [] {
         host::f_showerror("保存失败");
         host::tell_done("更改完成");
       },
       {lost, "提示|更改完成"}},
      {"a question first",
       [] {
         host::f_showask("是否继续？");
         host::f_showerror("保存失败");
       },
       {"询问|是否继续？", lost}},
      {"its own word on the connection",
       [] {
         host::f_showwarn(host::kConnectionLost);
         host::f_showerror("保存失败");
       },
       {lost}},
      {"a reconnect that tells its own outcome",
       [] {
         host::sqlca.faults().fail_connect = true;
         if (host::f_re_connect() != 1) host::f_showwarn("连接服务器失败！");
       },
       {"警告|连接服务器失败！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui().clear_calls();
    command_losing_its_connection(c.failure_path);
    EXPECT_EQ(told(), c.told);

    // The next command connects again, and its own texts are its own.
    ui().clear_calls();
    command([&] {
      EXPECT_EQ(write(), 0) << host::sqlca.SQLErrText;
      EXPECT_EQ(host::sqlca.Commit(), 0);
      host::f_showinfo("保存成功");
      host::f_showerror("保存失败");
    });
    EXPECT_EQ(told(), (std::vector<std::string>{"提示|保存成功", "错误|保存失败"}));
  }
}

// A connection made again before a call, without a failure, is nothing to
// tell; nor is a lost connection that the command made again itself.
TEST_P(LostConnectionRulesTest, AConnectionMadeAgainIsNotTold) {
  ui().clear_calls();
  host::sqlca.faults().drop_connection = true;
  command([&] {
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(host::sqlca.Commit(), 0);
  });
  command([&] {
    ASSERT_EQ(write(), 0);
    host::sqlca.faults().drop_connection = true;
    ASSERT_EQ(write(), -1);
    ASSERT_EQ(host::f_re_connect(), 1);
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(host::sqlca.Commit(), 0);
  });
  EXPECT_TRUE(ui().calls("MessageBox").empty());
  EXPECT_EQ(count("select count(1) from system_log"), 2);
}

}  // namespace
