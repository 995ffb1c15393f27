// Two users on one database: the window's user (host::sqlca) and another one
// on a connection of their own, whose commands are the statements those
// commands commit. Whatever the order, the stored categories stay one tree
// (every parent stored, no loop), a command that the other user overtook
// fails with its own text and the window then shows what is stored.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "category_fixture.h"
#include "shared/asset_lock.h"

namespace categories_test {
namespace {

class CategoryTwoUsersTest : public CategoryTest {
 protected:
  // A command of the other user, committed.
  void other_user(const std::string& sql, const std::vector<rt::Value>& params) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute(sql, params), 0) << other->SQLErrText;
    ASSERT_EQ(other->SQLNRows, 1);
    ASSERT_EQ(other->Commit(), 0) << other->SQLErrText;
  }
  void other_adds(const std::string& name, const std::string& parent) {
    other_user("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)", {name, parent, 99L});
  }
  void other_moves(const std::string& name, const std::string& parent) {
    other_user("update product_sort_fixed set lvprt = ? where lvname = ?", {parent, name});
  }
  void other_deletes(const std::string& name) {
    other_user("delete from product_sort_fixed where lvname = ?", {name});
  }

  // The committed categories form one tree: one top category, every other
  // one's parent stored, and each reaches the top without a loop.
  void expect_stored_tree() {
    std::map<std::string, std::string> parent;
    auto other = database().connect();
    ASSERT_TRUE(other);
    auto cur = other->Query("select lvname, lvprt from product_sort_fixed");
    while (cur && cur->next()) parent[cur->get_text(0)] = cur->get_text(1);
    cur.reset();
    other->Rollback();
    for (const auto& [name, up] : parent) {
      std::set<std::string> seen{name};
      std::string at = up;
      while (at != "TOP") {
        ASSERT_TRUE(parent.count(at)) << name << " hangs under " << at << ", which is not stored";
        ASSERT_TRUE(seen.insert(at).second) << name << " lies on a loop of parents";
        at = parent[at];
      }
    }
  }
};
FA_INSTANTIATE_ON_ENGINES(CategoryTwoUsersTest);

void drag(w_product_sort_fixed& w, const std::string& from, const std::string& to) {
  w.tv_1->begin_drag(item_of(w, from));
  w.tv_1->drop(*w.tv_1, item_of(w, to));
}

TEST_P(CategoryTwoUsersTest, ARenameTakesAlongAChildAddedSinceTheWindowOpened) {
  seed(standard_categories());
  seed_assets("办公设备", 1, "A");
  with_window([&](w_product_sort_fixed& w) {
    other_adds("扫描仪", "办公设备");
    w.tv_1->click_item(item_of(w, "办公设备"));
    w.cb_2->click();
    EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("办公用品")), 0);
    EXPECT_TRUE(ui().messages().empty());
  });
  EXPECT_EQ(committed_categories("办公用品"), 3);
  EXPECT_EQ(committed_categories("办公设备"), 0);
  EXPECT_EQ(stored_assets(), std::vector<std::string>{"A1:办公用品"});
  expect_stored_tree();
}

// What the other user did, before the command or while its question was
// open, and how the window's command then ends.
struct Overtaken {
  const char* what;
  std::function<void(w_product_sort_fixed&)> command;  // given by the window's user
  const char* failure;                                 // the command's own failure text
  std::string stored_tree;                             // what the window shows afterwards
};

TEST_P(CategoryTwoUsersTest, ACommandTheOtherUserOvertookFailsAndTheWindowShowsTheStoredTree) {
  const std::vector<Overtaken> cases = {
      {"add under a category the other user deleted",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         other_deletes("打印机");
         w.cb_1->click();
       },
       "新增类别出错 ", "所有类别(办公设备(电脑(笔记本)),运输设备,O'Neil柜)"},
      {"add under a category the other user renamed",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "运输设备"));
         other_user("update product_sort_fixed set lvname = ? where lvname = ?", {"车辆", "运输设备"});
         w.cb_1->click();
       },
       "新增类别出错 ", "所有类别(办公设备(电脑(笔记本),打印机),车辆,O'Neil柜)"},
      {"rename of a category the other user deleted",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         w.cb_2->click();
         other_deletes("打印机");
         EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("复印机")), 1);
       },
       "数据修改出错 ", "所有类别(办公设备(电脑(笔记本)),运输设备,O'Neil柜)"},
      {"rename to a name the other user gave another category",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         w.cb_2->click();
         other_adds("复印机", "运输设备");
         EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("复印机")), 1);
       },
       "数据修改出错 ", "所有类别(办公设备(电脑(笔记本),打印机),运输设备(复印机),O'Neil柜)"},
      {"delete of a category the other user added a child under before the click",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         other_adds("墨盒", "打印机");
         ui().answer_message(1);
         w.cb_3->click();
       },
       "删除类别数据出错 ", "所有类别(办公设备(电脑(笔记本),打印机(墨盒)),运输设备,O'Neil柜)"},
      {"delete of a category the other user added a child under while asked",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         ui().answer_message(1, [&] { other_adds("墨盒", "打印机"); });
         w.cb_3->click();
       },
       "删除类别数据出错 ", "所有类别(办公设备(电脑(笔记本),打印机(墨盒)),运输设备,O'Neil柜)"},
      {"delete of a category the other user moved a category under while asked",
       [&](w_product_sort_fixed& w) {
         w.tv_1->click_item(item_of(w, "打印机"));
         ui().answer_message(1, [&] { other_moves("运输设备", "打印机"); });
         w.cb_3->click();
       },
       "删除类别数据出错 ", "所有类别(办公设备(电脑(笔记本),打印机(运输设备)),O'Neil柜)"},
      {"move onto a category that the other user moved under the moved one while asked",
       [&](w_product_sort_fixed& w) {
         ui().answer_message(1, [&] { other_moves("运输设备", "办公设备"); });
         drag(w, "办公设备", "运输设备");
       },
       "移动类别失败", "所有类别(办公设备(电脑(笔记本),打印机,运输设备),O'Neil柜)"},
      {"move onto a category that the other user moved further below the moved one while asked",
       [&](w_product_sort_fixed& w) {
         ui().answer_message(1, [&] { other_moves("运输设备", "笔记本"); });
         drag(w, "办公设备", "运输设备");
       },
       "移动类别失败", "所有类别(办公设备(电脑(笔记本(运输设备)),打印机),O'Neil柜)"},
      {"move onto a category the other user deleted while asked",
       [&](w_product_sort_fixed& w) {
         ui().answer_message(1, [&] { other_deletes("运输设备"); });
         drag(w, "打印机", "运输设备");
       },
       "移动类别失败", "所有类别(办公设备(电脑(笔记本),打印机),O'Neil柜)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      c.command(w);
      ASSERT_FALSE(ui().messages().empty());
      EXPECT_EQ(ui().messages().back(), c.failure);
      EXPECT_EQ(outline(*w.tv_1), c.stored_tree);
      expect_items_consistent(*w.tv_1, true);
      EXPECT_EQ(w.tv_1->editing(), 0);
    });
    expect_stored_tree();
  }
}

// The other user's command is still open when the window's user gives theirs:
// the window's command waits for it and then sees what it stored. On
// PostgreSQL the rows are locked one by one, so the wait is on the row the
// other user locked; the other user commits once the window's command waits.
TEST_P(CategoryTwoUsersTest, ADeleteWaitsForAnAddUnderTheCategoryAndThenFails) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(fa::lock_category(*other, "打印机"), fa::CategoryLock::Held);
    ASSERT_EQ(other->Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                             {"墨盒", "打印机", 99L}),
              0);
    while_other_user_holds(*other, [&] {
      w.tv_1->click_item(item_of(w, "打印机"));
      ui().answer_message(1);
      w.cb_3->click();
    });
    EXPECT_EQ(ui().messages().back(), "删除类别数据出错 ");
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机(墨盒)),运输设备,O'Neil柜)");
  });
  expect_stored_tree();
  EXPECT_EQ(committed_categories("打印机"), 1);
}

// The other user's move of the target under the moved category is still
// open when the window's user moves that category onto the target: the move
// waits for it, then finds the target hanging below the moved category
// (under a row it read before the wait, not among those it locked) and
// fails, rather than making a loop of parents.
TEST_P(CategoryTwoUsersTest, AMoveWaitsForAnOpenMoveOfItsTargetBelowItAndThenFails) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(fa::lock_category(*other, "运输设备"), fa::CategoryLock::Held);
    ASSERT_EQ(other->Execute("update product_sort_fixed set lvprt = ? where lvname = ?", {"笔记本", "运输设备"}), 0);
    EXPECT_TRUE(while_other_user_holds(*other, [&] {
      ui().answer_message(1);
      drag(w, "办公设备", "运输设备");
    })) << "the move did not wait";
    EXPECT_EQ(ui().messages().back(), "移动类别失败");
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本(运输设备)),打印机),O'Neil柜)");
  });
  expect_stored_tree();
}

// The move and the asset import lock their categories in one order. The
// other user's import has locked the first of its two categories when the
// window's user moves the second onto the first: the move waits for the
// first before it takes the second, so the import's next lock does not wait
// for the move, and neither ends in a deadlock.
TEST_P(CategoryTwoUsersTest, AMoveAndAnImportOfTheSameCategoriesDoNotDeadlock) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  seed(standard_categories());
  const std::set<std::string> imported{"打印机", "运输设备"};  // in this order, moved onto the first
  with_window([&](w_product_sort_fixed& w) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(fa::lock_category(*other, *imported.begin()), fa::CategoryLock::Held);
    fa::CategoryLock rest = fa::CategoryLock::Unreadable;
    const auto import_locks_the_rest = [&] {
      rest = fa::lock_categories(*other, imported);
      other->Commit();
    };
    once_program_waits(import_locks_the_rest, [&] {
      ui().answer_message(1);
      drag(w, "运输设备", "打印机");
    });
    EXPECT_EQ(rest, fa::CategoryLock::Held);
    const std::vector<std::string> told = ui().messages();
    EXPECT_EQ(std::count(told.begin(), told.end(), "移动类别失败"), 0);
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机(运输设备)),O'Neil柜)");
  });
  expect_stored_tree();
}

// The rename locks the children it renames with the category, in the same
// one order. The other user's import has locked a child whose name comes
// before its parent's when the window's user renames the parent: the rename
// waits for the child before it takes the parent, so the import's next lock
// does not wait for the rename, and neither ends in a deadlock.
TEST_P(CategoryTwoUsersTest, ARenameAndAnImportOfACategoryAndItsChildDoNotDeadlock) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  seed(standard_categories());
  other_adds("打印纸", "运输设备");
  const std::set<std::string> imported{"打印纸", "运输设备"};  // the child first
  with_window([&](w_product_sort_fixed& w) {
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(fa::lock_category(*other, *imported.begin()), fa::CategoryLock::Held);
    fa::CategoryLock rest = fa::CategoryLock::Unreadable;
    const auto import_locks_the_rest = [&] {
      rest = fa::lock_categories(*other, imported);
      other->Commit();
    };
    once_program_waits(import_locks_the_rest, [&] {
      w.tv_1->click_item(item_of(w, "运输设备"));
      w.cb_2->click();
      EXPECT_EQ(w.tv_1->end_label_edit(rt::Value("车辆")), 0);
    });
    EXPECT_EQ(rest, fa::CategoryLock::Held);
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机),车辆(打印纸),O'Neil柜)");
  });
  expect_stored_tree();
}

}  // namespace
}  // namespace categories_test
