// Windows: construction order, the modal answer, closing and lifetimes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/core/controls.h"
#include "runtime/core/scripted_ui.h"
#include "runtime/core/window.h"

namespace {

using Log = std::vector<std::string>;

// An ancestor window with one control, and a descendant adding two more,
// one of them a user object holding a control of its own.
class w_ancestor : public rt::Window {
 public:
  explicit w_ancestor(Log* log) : log_(log) {
    set_class_name("w_ancestor");
    cb_anc = add_control<rt::CommandButton>("cb_anc");
    trace(cb_anc);
    on("open", [this] { log_->push_back("ancestor open"); });
  }
  ~w_ancestor() override { log_->push_back("destroyed"); }
  void trace(rt::Object* o) {
    o->on("constructor", [this, o] { log_->push_back(o->name() + " constructor"); });
  }
  Log* log_;
  rt::CommandButton* cb_anc;
};

class w_screen : public w_ancestor {
 public:
  explicit w_screen(Log* log) : w_ancestor(log) {
    set_class_name("w_screen");
    st_1 = add_control<rt::StaticText>("st_1");
    uo_1 = add_control<rt::UserObject>("uo_1");
    cb_inner = uo_1->add_control<rt::CommandButton>("cb_inner");
    trace(st_1);
    trace(uo_1);
    trace(cb_inner);
    // The window extends its ancestor control's constructor.
    cb_anc->on("constructor", [this] { log_->push_back("cb_anc constructor, screen part"); });
    on("open", [this] { log_->push_back("screen open"); });
  }
  rt::StaticText* st_1;
  rt::UserObject* uo_1;
  rt::CommandButton* cb_inner;
};

struct str_pick {
  std::string flag;
  long li_row = 0;
};

// A response window in the manner of a picker: remembers the opener's text,
// answers with a button, Esc presses its close button.
class w_pick : public rt::Window {
 public:
  w_pick() {
    set_class_name("w_pick");
    Kind = rt::WindowType::Response;
    cb_ok = add_control<rt::CommandButton>("cb_ok");
    cb_close = add_control<rt::CommandButton>("cb_close");
    cb_close->Cancel = true;
    on("open", [this] {
      ls_id = rt::message().StringParm;
      if (auto* s = rt::message().power_object_as<str_pick>()) ls_id = s->flag;
    });
    cb_ok->on("clicked", [this] { rt::CloseWithReturn(*this, "chosen:" + ls_id); });
    cb_close->on("clicked", [this] { rt::CloseWithReturn(*this, "cancel"); });
    on("closequery", [this] { return refuse_close ? 1 : 0; });
  }
  rt::CommandButton* cb_ok;
  rt::CommandButton* cb_close;
  std::string ls_id;
  bool refuse_close = false;
};

class WindowTest : public ::testing::Test {
 protected:
  Log log;  // before the application: windows log their end into it
  rt::Application app;
  rt::ScriptedUi& ui = app.scripted_ui();
};

TEST_F(WindowTest, ControlsAreBuiltAndConstructedBeforeOpen) {
  auto* w = rt::Open<w_screen>(&log);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(log, (Log{"cb_anc constructor", "cb_anc constructor, screen part", "st_1 constructor",
                      "cb_inner constructor", "uo_1 constructor", "ancestor open", "screen open"}));
  EXPECT_EQ(w->find("uo_1.cb_inner"), w->cb_inner);
  EXPECT_EQ(w->controls().size(), 3u);
  EXPECT_EQ(app.find_window("w_ancestor"), w);
  // Opening the class again brings the open window forward.
  log.clear();
  EXPECT_EQ(rt::Open<w_screen>(&log), w);
  EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, SheetIsOpenedWithoutItsOpenEventAndUserObjectsConstructWhenOpened) {
  auto* w = rt::OpenSheet<w_screen>(&log);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Kind.get(), rt::WindowType::Sheet);
  EXPECT_EQ(log.back(), "uo_1 constructor");
  log.clear();
  auto* extra = w->open_user_object<rt::UserObject>("uo_extra");
  EXPECT_EQ(w->child("UO_EXTRA"), extra);
  extra->on("constructor", [&] { log.push_back("late"); });  // too late: already ran
  EXPECT_TRUE(log.empty());
  rt::ObjectRef<rt::UserObject> ref(extra);
  EXPECT_EQ(w->close_user_object(*extra), 1);
  EXPECT_FALSE(ref);
}

TEST_F(WindowTest, ResponseWindowHandsItsAnswerToTheOpener) {
  struct Case {
    const char* name;
    std::function<void(rt::Window&)> driver;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"button answer", [](rt::Window& w) { static_cast<w_pick&>(w).cb_ok->click(); }, "chosen:modi"},
      {"Esc presses the cancel button", [](rt::Window& w) { w.press_escape(); }, "cancel"},
      {"title bar", [](rt::Window&) {}, ""},
      {"closed by a script", [](rt::Window& w) { rt::Close(w); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ui.drive("w_pick", c.driver);
    // The opener is a script: the answer is there as soon as the call returns.
    rt::Object opener;
    std::string answer = "untouched";
    bool returned_null = false;
    opener.on("clicked", [&] {
      returned_null = rt::OpenWithParm<w_pick>("modi") == nullptr;
      answer = rt::message().StringParm;
    });
    opener.TriggerEvent("clicked");
    EXPECT_TRUE(returned_null);
    EXPECT_EQ(answer, c.expected);
    EXPECT_TRUE(app.open_windows().empty());
  }
  EXPECT_EQ(ui.calls("Modal").size(), cases.size());
}

TEST_F(WindowTest, ResponseWindowReadsAStructureAndRefusedCloseIsOverruled) {
  ui.drive("w_pick", [](rt::Window& w) {
    auto& pick = static_cast<w_pick&>(w);
    pick.refuse_close = true;
    EXPECT_EQ(rt::CloseWithReturn(pick, "refused"), -1);  // closequery says no
    EXPECT_TRUE(pick.is_open());
    pick.cb_ok->click();  // also refused; the test driver then gives up
  });
  rt::OpenWithParm<w_pick>(str_pick{"A-001", 3});
  // The window did not answer: no stale text from the open or the refusals.
  EXPECT_EQ(rt::message().StringParm, "");
  EXPECT_TRUE(app.open_windows().empty());
}

TEST_F(WindowTest, WindowClosedByItsOwnScriptIsDestroyedWhenTheScriptEnds) {
  auto* w = rt::Open<w_screen>(&log);
  rt::ObjectRef<w_screen> ref(w);
  w->on("close", [&] {
    log.push_back("close");
    EXPECT_EQ(rt::Close(*w), -1);  // already closing
  });
  w->cb_inner->on("clicked", [&] {
    EXPECT_EQ(rt::Close(*w), 1);
    EXPECT_FALSE(ref);  // closed: no longer reachable through a reference...
    w->st_1->Text = "still here";  // ...but the rest of the script runs on a live object
    log.push_back("script ends");
  });
  log.clear();
  EXPECT_EQ(w->cb_inner->click(), 0);
  EXPECT_EQ(log, (Log{"close", "script ends", "destroyed"}));
  EXPECT_TRUE(app.open_windows().empty());
}

}  // namespace
