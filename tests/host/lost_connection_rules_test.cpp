// How the host tells a lost database connection, on both engines: a
// command that failed because of it says "网络连接中断，请重试" in place of
// its own failure text, once, also when it failed without a word; a text
// that says its work is stored is shown as it is, the loss told after it; a
// question is asked as it is; f_re_connect's callers tell their own outcome; and the
// next command connects again. A loss after the command stored its work (a
// list read again after the commit, also once the modal window that saved
// has closed) says that the work is stored, and the command's own texts
// after that work keep their words; a scratch commit (rows the program keeps
// for itself) stores no work of the user's.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/object.h"
#include "runtime/core/window.h"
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
  int save() { return write() == 0 ? host::sqlca.Commit() : -1; }
  // The list read again, as a screen does after its save.
  int reread() {
    rt::Value rows;
    return host::sqlca.SelectInto("select count(1) from system_log", {}, {&rows});
  }
  // The server goes away before the next call, and cannot be reached again
  // within the command.
  void server_goes_away() {
    host::sqlca.faults().drop_connection = true;
    host::sqlca.faults().fail_connect = true;
  }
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

// A save's window: the user's save stores a line of the log, in a window
// that stays open or closes with it.
class w_saving : public rt::Window {
 public:
  w_saving() {
    set_class_name("w_saving");
    Kind = rt::WindowType::Response;
  }
};

TEST_P(LostConnectionRulesTest, ALossAfterStoredWorkSaysThatTheWorkIsStored) {
  const std::string lost = std::string("警告|") + host::kConnectionLost;
  const std::string stored_but_lost = std::string("警告|") + host::kConnectionLostAfterSave;
  // The save commits, then the server goes away before its list is read again.
  const auto saved_then_reread_lost = [&] {
    ASSERT_EQ(save(), 0);
    server_goes_away();
    EXPECT_EQ(reread(), -1);
  };
  struct Case {
    const char* what;
    std::function<void()> command;
    std::vector<std::string> told;
    long lines_stored;
  } cases[] = {
      {"its list read again without a word", saved_then_reread_lost,
       {stored_but_lost},
       1},
      {"its own word on the connection",
       [&] {
         saved_then_reread_lost();
         host::f_showwarn(host::kConnectionLost);
       },
       {stored_but_lost},
       1},
      {"its work told stored, then a file it could not copy",
       [&] {
         saved_then_reread_lost();
         host::tell_done("保存成功");
         host::f_showerror("图片文件不存在");
       },
       {"提示|保存成功", "错误|图片文件不存在", stored_but_lost},
       1},
      {"the photo server's answer",
       [&] {
         saved_then_reread_lost();
         host::f_showwarn("错误：服务器忙");
       },
       {"警告|错误：服务器忙", stored_but_lost},
       1},
      {"a commit of reads only",
       [&] {
         ASSERT_EQ(reread(), 0);
         ASSERT_EQ(host::sqlca.Commit(), 0);
         server_goes_away();
         EXPECT_EQ(reread(), -1);
         host::f_showerror("查询失败");
       },
       {lost},
       0},
      {"a scratch commit",
       [&] {
         ASSERT_EQ(write(), 0);
         ASSERT_EQ(host::sqlca.CommitScratch(), 0);
         server_goes_away();
         EXPECT_EQ(reread(), -1);
       },
       {lost},
       1},
      {"a commit that failed",
       [&] {
         ASSERT_EQ(write(), 0);
         host::sqlca.faults().fail_commit = true;
         ASSERT_EQ(host::sqlca.Commit(), -1);
         server_goes_away();
         EXPECT_EQ(reread(), -1);
         host::f_showerror("保存失败");
       },
       {lost},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The work of the command before counts for that command only.
    command([&] { ASSERT_EQ(save(), 0); });
    const long lines = count("select count(1) from system_log");
    ui().clear_calls();
    command(c.command);
    EXPECT_EQ(told(), c.told);
    EXPECT_EQ(count("select count(1) from system_log"), lines + c.lines_stored);

    ui().clear_calls();
    command([&] { EXPECT_EQ(reread(), 0) << host::sqlca.SQLErrText; });
    EXPECT_TRUE(told().empty());
  }
}

// The user's turn inside a modal window is the user's only while the window
// is open: a save that closed it leaves the rest to its opener's script.
TEST_P(LostConnectionRulesTest, AModalWindowsSaveIsToldWhereItsOpenerLosesTheConnection) {
  const std::string lost = std::string("警告|") + host::kConnectionLost;
  const std::string stored_but_lost = std::string("警告|") + host::kConnectionLostAfterSave;
  struct Case {
    const char* what;
    std::vector<std::function<void(rt::Window&)>> actions;  // the user's, in the window
    std::vector<std::string> told;
  } cases[] = {
      {"the save closes the window, the opener reads its list again",
       {[&](rt::Window& w) {
         ASSERT_EQ(save(), 0);
         rt::Close(w);
         server_goes_away();
       }},
       {stored_but_lost}},
      {"the save reads the list again in the window",
       {[&](rt::Window&) {
         ASSERT_EQ(save(), 0);
         server_goes_away();
         EXPECT_EQ(reread(), -1);
       }},
       {stored_but_lost}},
      {"the window stays open after the save, and its next command loses the connection",
       {[&](rt::Window&) { ASSERT_EQ(save(), 0); },
        [&](rt::Window&) {
          server_goes_away();
          EXPECT_EQ(reread(), -1);
        }},
       {lost}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ui().clear_calls();
    ui().drive("w_saving", [&](rt::Window& w) {
      for (const auto& action : c.actions) app().deliver([&] { action(w); });
    });
    command([&] {
      rt::Open<w_saving>();
      reread();
    });
    EXPECT_EQ(told(), c.told);
  }
}

}  // namespace
