// Moving categories by drag and drop, and saving the grid (order codes, its
// row checks, the root it restores), with the tree rebuilt after each.
#include <string>
#include <vector>

#include "category_fixture.h"
#include "runtime/core/tree_view.h"

namespace categories_test {
namespace {

class CategoryMoveSaveTest : public CategoryTest {};
FA_INSTANTIATE_ON_ENGINES(CategoryMoveSaveTest);

// Drags the item of `from` onto the item of `to` (0: onto empty space).
void drag(w_product_sort_fixed& w, const std::string& from, const std::string& to) {
  w.tv_1->begin_drag(item_of(w, from));
  w.tv_1->drop(*w.tv_1, to.empty() ? 0 : item_of(w, to));
}

std::vector<long> ids(rt::Transaction& t) {
  std::vector<long> out;
  auto cur = t.Query("select id from product_sort_fixed order by lvname");
  while (cur && cur->next()) out.push_back(static_cast<long>(cur->get_long(0)));
  return out;
}

TEST_P(CategoryMoveSaveTest, AMoveAsksThenRewritesOneParentAndRebuildsTheTree) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.dw_1->SetItem(7, "sort", rt::Value(70L));  // pending, dropped by the move's re-read
    drag(w, "电脑", "所有类别");
    EXPECT_EQ(ui().last("MessageBox")->args,
              (std::vector<std::string>{"询问", "确定将【电脑】移动到【所有类别】吗？", "2", "4", "2"}));
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(打印机),电脑(笔记本),运输设备,O'Neil柜)");
    expect_items_consistent(*w.tv_1, true);
    EXPECT_EQ(w.dw_1->GetItemNumber(7, "sort").to_long(), 7);
    EXPECT_EQ(w.tv_1->ids_child->RowCount(), 7);

    // Onto its current parent: asked, and the same parent written again.
    ui().clear_calls();
    drag(w, "笔记本", "电脑");
    EXPECT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(打印机),电脑(笔记本),运输设备,O'Neil柜)");

    // A whole branch goes with its head; children keep their order codes.
    drag(w, "办公设备", "O'Neil柜");
    EXPECT_EQ(outline(*w.tv_1), "所有类别(电脑(笔记本),运输设备,O'Neil柜(办公设备(打印机)))");
  });
  EXPECT_EQ(committed_categories("所有类别"), 3);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and lvprt = ?",
                            {"办公设备", "O'Neil柜"}),
            1);
}

TEST_P(CategoryMoveSaveTest, MovesThatWouldBreakTheTreeOrChangeNothingAreRefused) {
  seed(standard_categories());
  struct Case {
    const char* from;
    const char* to;
    std::vector<std::string> messages;
  } cases[] = {
      {"所有类别", "电脑", {"顶级类别无法移动"}},
      {"所有类别", "所有类别", {"顶级类别无法移动"}},
      {"办公设备", "电脑", {"无法将上级移动到自己的下级类别中"}},
      {"办公设备", "笔记本", {"无法将上级移动到自己的下级类别中"}},  // a grandchild
      {"电脑", "电脑", {}},
      {"电脑", "", {}},
  };
  const auto before = stored();
  with_window([&](w_product_sort_fixed& w) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
      ui().clear_calls();
      drag(w, c.from, c.to);
      EXPECT_EQ(ui().messages(), c.messages);
      EXPECT_FALSE(w.tv_1->dragging());
      EXPECT_EQ(outline(*w.tv_1), kStandardTree);
    }
    // A drop whose items have no label.
    ui().clear_calls();
    w.tv_1->TriggerEvent("ue_dragdrop", {rt::Value(item_of(w, "电脑")), rt::Value(0L)});
    EXPECT_TRUE(ui().messages().empty());
    // Answered No.
    ui().answer_message(2);
    drag(w, "电脑", "运输设备");
    EXPECT_EQ(ui().messages().size(), 1u);
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
  });
  EXPECT_EQ(stored(), before);
}

// Another user deleted or renamed the drop target since the tree was built:
// the move writes nothing and says so, and the tree then shows the stored
// categories, so the same drop is not offered again and the target under its
// new name takes the drop.
TEST_P(CategoryMoveSaveTest, ADropOntoACategoryThatIsNoLongerStoredWritesNothingAndShowsTheStoredTree) {
  struct Case {
    const char* what;
    const char* sql;
    std::vector<rt::Value> params;
    const char* tree;      // shown after the refusal
    const char* new_name;  // the target's, or "" when gone
  } cases[] = {
      {"deleted", "delete from product_sort_fixed where lvname = ?", {rt::Value("运输设备")},
       "所有类别(办公设备(电脑(笔记本),打印机),O'Neil柜)", ""},
      {"renamed", "update product_sort_fixed set lvname = ? where lvname = ?", {rt::Value("车辆"), rt::Value("运输设备")},
       "所有类别(办公设备(电脑(笔记本),打印机),车辆,O'Neil柜)", "车辆"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    clear_tables();
    seed(standard_categories());
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      auto other = database().connect();
      ASSERT_TRUE(other);
      ASSERT_EQ(other->Execute(c.sql, c.params), 0);
      ASSERT_EQ(other->Commit(), 0);
      host::sqlca.Rollback();  // a later moment: the window reads what is stored now
      drag(w, "打印机", "运输设备");
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"移动类别失败"});
      EXPECT_EQ(ui().last("MessageBox")->args[0], "错误");
      EXPECT_EQ(outline(*w.tv_1), c.tree);
      expect_items_consistent(*w.tv_1, true);
      EXPECT_EQ(committed_categories("办公设备"), 2);
      if (*c.new_name == '\0') return;
      ui().clear_calls();
      drag(w, "打印机", c.new_name);
      EXPECT_EQ(ui().messages().size(), 1u);  // the question
      EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本)),车辆(打印机),O'Neil柜)");
      EXPECT_EQ(committed_categories("车辆"), 1);
    });
  }
}

TEST_P(CategoryMoveSaveTest, AfterARebuildTheSelectionStillNamesTheSameCategoryOrNone) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "打印机"));
    drag(w, "运输设备", "电脑");  // the items are given new handles
    ASSERT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本,运输设备),打印机),O'Neil柜)");
    EXPECT_EQ(w.ii_handle, item_of(w, "打印机"));
    EXPECT_EQ(w.tv_1->selected(), item_of(w, "打印机"));
    ui().answer_message(1);
    w.cb_3->click();
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本,运输设备)),O'Neil柜)");

    // The selected category is gone from the table: nothing stays selected.
    w.tv_1->click_item(item_of(w, "笔记本"));
    auto other = database().connect();
    ASSERT_TRUE(other);
    ASSERT_EQ(other->Execute("delete from product_sort_fixed where lvname = ?", {"笔记本"}), 0);
    ASSERT_EQ(other->Commit(), 0);
    host::sqlca.Rollback();
    drag(w, "运输设备", "所有类别");
    EXPECT_EQ(w.ii_handle, 0);
    ui().clear_calls();
    w.cb_2->click();
    w.cb_3->click();
    EXPECT_EQ(w.tv_1->editing(), 0);
    EXPECT_TRUE(ui().messages().empty());
  });
  EXPECT_EQ(stored(), (std::vector<std::string>{"O'Neil柜<所有类别>7", "办公设备<所有类别>2", "所有类别<TOP>1",
                                                "电脑<办公设备>3", "运输设备<所有类别>6"}));
}

TEST_P(CategoryMoveSaveTest, SavingOrderCodesUpdatesOnlyThoseRowsAndReordersTheTree) {
  seed(standard_categories());
  const auto ids_before = ids(host::sqlca);
  host::sqlca.Rollback();
  with_window([&](w_product_sort_fixed& w) {
    host::gs_showmsg = "0";
    w.tv_1->click_item(item_of(w, "电脑"));
    w.dw_1->SetItem(6, "sort", rt::Value(0L));   // 运输设备
    w.dw_1->SetItem(7, "sort", rt::Value(-1L));  // O'Neil柜
    w.flag = "";
    w.editflag = "1";
    w.cb_5->click();
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"O'Neil柜", "运输设备", "所有类别", "办公设备", "电脑",
                                                             "笔记本", "打印机"}));
    EXPECT_EQ(outline(*w.tv_1), "所有类别(O'Neil柜,运输设备,办公设备(电脑(笔记本),打印机))");
    expect_items_consistent(*w.tv_1, true);
    EXPECT_EQ(w.ii_handle, item_of(w, "电脑"));
    EXPECT_EQ(w.editflag, "0");

    host::gs_showmsg = "1";
    ui().clear_calls();
    w.cb_5->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
  });
  EXPECT_EQ(ids(host::sqlca), ids_before);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where sort < 1"), 2);
}

TEST_P(CategoryMoveSaveTest, TheSaveChecksEveryRowBeforeItWritesAny) {
  seed(standard_categories());
  const auto before = stored();
  with_window([&](w_product_sort_fixed& w) {
    auto& dw = *w.dw_1;
    dw.SetItem(1, "sort", rt::Value(9L));
    dw.SetItem(2, "lvprt", rt::Value(""));
    dw.SetItem(5, "lvname", rt::Value());
    w.cb_5->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"第2行类别编号是上级类别不能为空！"});
    EXPECT_EQ(dw.GetRow(), 2);

    dw.SetItem(2, "lvprt", rt::Value("所有类别"));
    dw.SetItem(5, "lvname", rt::Value("打印机"));
    dw.SetItem(4, "lvprt", rt::Value("笔记本"));
    ui().clear_calls();
    w.cb_5->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"第4行类别编号与上级重复了，不能包括自己本身！"});
    EXPECT_EQ(dw.GetRow(), 4);
    EXPECT_EQ(ui().last("MessageBox")->args[0], "警告");
  });
  EXPECT_EQ(stored(), before);
}

// A save that fails, at whichever of its statements, keeps the root it
// appended in the grid; the next save stores it once.
TEST_P(CategoryMoveSaveTest, TheSaveRestoresAMissingRootOnceAndAcceptsBlankNames) {
  const std::vector<std::string> saved = {"办公设备<资产>1", "所有类别<TOP>", "电脑<  >2"};
  int failed_saves = 0;
  bool ran_out = false;
  for (long n = 1; n <= 40 && !ran_out; ++n) {
    SCOPED_TRACE("statement " + std::to_string(n) + " fails");
    clear_tables();
    seed({{"办公设备", "资产", 1}, {"电脑", "办公设备", 2}});
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.dw_1->SetItem(2, "lvprt", rt::Value("  "));  // blanks are content
      host::sqlca.faults().fail_statement = n;
      w.cb_5->click();
      ran_out = host::sqlca.faults().fail_statement > 0;
      host::sqlca.faults().fail_statement = 0;
      if (ui().messages() != std::vector<std::string>{"保存失败"}) return;
      ++failed_saves;
      EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"办公设备", "电脑", "所有类别"}));
      ui().clear_calls();
      w.cb_5->click();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"保存成功"});
      EXPECT_EQ(ui().last("MessageBox")->args[0], "提示");
      // An empty order code sorts first.
      EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"所有类别", "办公设备", "电脑"}));
    });
    EXPECT_EQ(stored(), saved);
  }
  EXPECT_TRUE(ran_out);
  EXPECT_GT(failed_saves, 0);
}

TEST_P(CategoryMoveSaveTest, AnEmptyGridSavesNothingAndSaysNothing) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.dw_1->Reset();
    w.cb_5->click();
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
  });
  EXPECT_EQ(stored().size(), 7u);
}

}  // namespace
}  // namespace categories_test
