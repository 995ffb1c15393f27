// A wait on the database that lasts longer than a moment shows the busy
// cursor while the thread is still held in it (no event loop runs), and the
// cursor comes back when it ends; a short wait shows nothing.
#include <QCursor>
#include <QGuiApplication>

#include <thread>

#include "runtime/db/wait_notice.h"
#include "ui_fixture.h"

namespace ui_test {
namespace {

using WaitCursorTest = UiTest;

TEST_F(WaitCursorTest, ALongDatabaseWaitShowsTheBusyCursorUntilItEnds) {
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
  {
    rt::WaitNotice wait;
    wait.still_waiting();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "a wait that has just begun";
    std::this_thread::sleep_until(wait.wake_by(rt::WaitNotice::Clock::time_point::max()));
    wait.still_waiting();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  }
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace ui_test
