// Events of runtime objects: handler chains, the dispatch boundary, the one
// FIFO queue, weak references and change notification.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/application.h"
#include "runtime/core/controls.h"
#include "runtime/core/object.h"
#include "runtime/core/window.h"

namespace {

using rt::EventArgs;
using rt::Object;
using rt::ScriptError;

class Base : public Object {
 public:
  explicit Base(std::vector<std::string>* log) : log_(log) {
    set_class_name("n_base");
    on("ue_go", [this](const EventArgs& a) {
      log_->push_back("base:" + a.text_at(0));
      if (a.text_at(0) == "fail") throw ScriptError("ancestor failed");
      return 10;
    });
  }
  std::vector<std::string>* log_;
};

class Derived : public Base {
 public:
  explicit Derived(std::vector<std::string>* log) : Base(log) {
    set_class_name("n_derived");
    on("ue_go", [this](const EventArgs& a) {
      log_->push_back("derived:" + a.text_at(0));
      return 20;
    });
  }
};

class ObjectTest : public ::testing::Test {
 protected:
  std::vector<std::string> log;
  rt::Application app;
};

TEST_F(ObjectTest, ExtendedEventRunsAncestorFirstAndAnswersTheLastResult) {
  Derived d(&log);
  EXPECT_EQ(d.ClassName(), "n_derived");
  EXPECT_TRUE(d.inherits_from("N_BASE"));
  // Names match without letter case, also in the runtime's "Name!" form.
  EXPECT_EQ(d.TriggerEvent("UE_GO!", {"x"}), 20);
  EXPECT_EQ(log, (std::vector<std::string>{"base:x", "derived:x"}));
  EXPECT_FALSE(app.last_script_error().has_value());
}

TEST_F(ObjectTest, FailingAncestorStopsTheDescendantAndOnlyThatEvent) {
  Derived d(&log);
  Object outer;
  long inner_result = 0;
  outer.on("ue_outer", [&] {
    inner_result = d.TriggerEvent("ue_go", {"fail"});
    log.push_back("outer goes on");
  });
  outer.TriggerEvent("ue_outer");
  EXPECT_EQ(inner_result, -1);
  EXPECT_EQ(log, (std::vector<std::string>{"base:fail", "outer goes on"}));
  ASSERT_TRUE(app.last_script_error().has_value());
  EXPECT_EQ(app.last_script_error()->message, "ancestor failed");
  EXPECT_EQ(app.last_script_error()->event, "ue_go");
  EXPECT_EQ(app.last_script_error()->object_class, "n_derived");
}

TEST_F(ObjectTest, OverrideReplacesTheAncestorAndMissingEventsAreNoError) {
  Derived d(&log);
  d.override_event("ue_go", [] { return 7; });
  EXPECT_EQ(d.TriggerEvent("ue_go", {"fail"}), 7);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(d.TriggerEvent("ue_nothing"), -1);
  EXPECT_EQ(d.PostEvent("ue_nothing"), -1);
  EXPECT_EQ(app.pending(), 0u);
  EXPECT_FALSE(app.last_script_error().has_value());
}

TEST_F(ObjectTest, FailedLateBoundCallEndsTheEventAtItsBoundary) {
  Object o;
  o.add_function("of_known", [](const EventArgs& a) { return rt::Value(a.long_at(0) * 2); });
  o.on("ue_call", [&] {
    log.push_back(o.Dynamic("of_known", {21}).to_text());
    o.Dynamic("of_missing");
    log.push_back("not reached");
  });
  EXPECT_EQ(o.TriggerEvent("ue_call"), -1);
  EXPECT_EQ(log, (std::vector<std::string>{"42"}));
  EXPECT_NE(app.last_script_error()->message.find("of_missing"), std::string::npos);
  // A null reference ends the script the same way.
  o.on("ue_null", [] { rt::require<Object>(nullptr, "w_main"); });
  EXPECT_EQ(o.TriggerEvent("ue_null"), -1);
}

TEST_F(ObjectTest, PostedEventsRunAfterTheCurrentScriptInFifoOrder) {
  Object a, b;
  a.on("ue_start", [&] {
    b.PostEvent("ue_b", {"1"});
    a.PostEvent("ue_a", {"2"});
    log.push_back("start ends");
  });
  a.on("ue_a", [&](const EventArgs& e) {
    log.push_back("a" + e.text_at(0));
    b.PostEvent("ue_b", {"3"});  // posted while draining: runs last
  });
  b.on("ue_b", [&](const EventArgs& e) { log.push_back("b" + e.text_at(0)); });

  a.TriggerEvent("ue_start");
  EXPECT_EQ(log, (std::vector<std::string>{"start ends"}));
  EXPECT_EQ(app.pending(), 2u);
  EXPECT_EQ(app.drain(), 3);
  EXPECT_EQ(log, (std::vector<std::string>{"start ends", "b1", "a2", "b3"}));
}

TEST_F(ObjectTest, ScriptErrorInAPostedEventDoesNotStopTheNextOne) {
  Object o;
  o.on("ue_bad", [&] {
    log.push_back("bad");
    throw ScriptError("boom");
  });
  o.on("ue_good", [&] { log.push_back("good"); });
  std::vector<std::string> reported;
  app.set_error_hook([&](const rt::ScriptErrorInfo& e) { reported.push_back(e.event + ":" + e.message); });
  o.PostEvent("ue_bad");
  o.PostEvent("ue_good");
  app.drain();
  EXPECT_EQ(log, (std::vector<std::string>{"bad", "good"}));
  EXPECT_EQ(reported, (std::vector<std::string>{"ue_bad:boom"}));
}

TEST_F(ObjectTest, PostedEventsToClosedOrDestroyedObjectsAreDropped) {
  class w_target : public rt::Window {
   public:
    explicit w_target(std::vector<std::string>* log) {
      set_class_name("w_target");
      cb_1 = add_control<rt::CommandButton>("cb_1");
      on("ue_later", [log] { log->push_back("window event"); });
      cb_1->on("clicked", [log] { log->push_back("button event"); });
    }
    rt::CommandButton* cb_1;
  };
  auto* w = rt::Open<w_target>(&log);
  ASSERT_NE(w, nullptr);
  rt::ObjectRef<w_target> ref(w);
  w->PostEvent("ue_later");
  w->cb_1->PostEvent("clicked");
  auto gone = std::make_unique<Object>();
  gone->on("ue_x", [&] { log.push_back("destroyed object event"); });
  gone->PostEvent("ue_x");
  gone.reset();

  EXPECT_EQ(rt::Close(*w), 1);
  EXPECT_FALSE(ref);  // closed outside any script: gone at once
  EXPECT_EQ(app.drain(), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ObjectTest, ChangeObserversSeeRealChangesOnly) {
  rt::CommandButton cb;
  std::vector<std::string> seen;
  int token = cb.watch([&](Object&, const rt::Change& c) { seen.emplace_back(c.property); });
  cb.Enabled = false;
  cb.Enabled = false;  // unchanged: no redraw
  cb.Text = "保存";
  cb.Move(10, 20);
  EXPECT_EQ(seen, (std::vector<std::string>{"Enabled", "Text", "X", "Y"}));
  cb.unwatch(token);
  cb.Visible = false;
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_FALSE(cb.Enabled);
  EXPECT_TRUE(cb.Text == "保存");
}

}  // namespace
