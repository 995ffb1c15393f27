// Adding, renaming (with the cascade to the children and the assets) and
// deleting categories through the window, and what the window refuses.
#include <string>
#include <vector>

#include "category_fixture.h"
#include "runtime/dataview/datastore.h"

namespace categories_test {
namespace {

// Adds nothing to CategoryTest; it only gives these tests their own fixture name, which the next
// line instantiates.
class CategoryEditTest : public CategoryTest {};
FA_INSTANTIATE_ON_ENGINES(CategoryEditTest);

// Ends the open label edit as the user would.
long finish_edit(w_product_sort_fixed& w, const rt::Value& text) { return w.tv_1->end_label_edit(text); }

TEST_P(CategoryEditTest, AddStoresThePlaceholderUnderTheSelectionAndOpensItForNaming) {
  // The highest order code seeded is 40000, held by the middle category, so the add is expected to
  // store the placeholder with 40001.
  seed({{"所有类别", "TOP", 1}, {"办公设备", "所有类别", 40000}, {"电脑", "办公设备", 3}});
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "办公设备"));
    w.cb_1->click();
    // An empty message list means the add was accepted; a refused add shows its reason in a
    // message box, as later tests check.
    EXPECT_TRUE(ui().messages().empty());
    // Stored at once, under the selected category, after the highest order
    // code (beyond what a 16-bit integer holds).
    EXPECT_EQ(stored(), (std::vector<std::string>{"办公设备<所有类别>40000", "所有类别<TOP>1", "电脑<办公设备>3",
                                                  "请输入新类别名称<办公设备>40001"}));
    // outline() writes each item's label followed by its children in parentheses, separated by
    // commas, in tree order.
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑,请输入新类别名称))");
    const long h = item_of(w, "请输入新类别名称");
    EXPECT_EQ(w.tv_1->selected(), h);
    // The window keeps the handle and label of the item it is adding in ii_handle and is_label,
    // and both must point at the new placeholder.
    EXPECT_EQ(w.ii_handle, h);
    EXPECT_EQ(w.tv_1->editing(), h);
    EXPECT_TRUE(w.tv_1->EditLabels);
    EXPECT_EQ(w.is_label, "请输入新类别名称");
    expect_items_consistent(*w.tv_1, false);

    // Naming it completes the add; the item's data follows its label.
    EXPECT_EQ(finish_edit(w, rt::Value("台式机")), 0);
    EXPECT_FALSE(w.tv_1->EditLabels);
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑,台式机))");
    expect_items_consistent(*w.tv_1, false);
    ui().clear_calls();
    w.tv_1->click_item(item_of(w, "台式机"));
    // Clicking the renamed item must select exactly one grid row, and that row's lvname must be
    // the new label, not the placeholder text.
    EXPECT_EQ(selected_rows(*w.dw_1).size(), 1u);
    EXPECT_EQ(w.dw_1->GetItemString(selected_rows(*w.dw_1)[0], "lvname").text(), "台式机");

    // A further add is accepted again.
    w.cb_1->click();
    EXPECT_TRUE(ui().messages().empty());
  });
  // The committed children of that category are 电脑 and 台式机. The second add went under 台式机, which
  // was selected when it was made.
  EXPECT_EQ(committed_categories("办公设备"), 2);
}

TEST_P(CategoryEditTest, AnUnnamedPlaceholderStaysAndRefusesTheNextAdd) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "运输设备"));
    w.cb_1->click();
    // A default-constructed rt::Value is how these tests model a cancelled edit, which is accepted
    // with 0.
    EXPECT_EQ(finish_edit(w, rt::Value()), 0);  // cancelled: the placeholder stays
    EXPECT_FALSE(w.tv_1->EditLabels);
    const long placeholder = item_of(w, "请输入新类别名称");
    ASSERT_GT(placeholder, 0);

    w.tv_1->click_item(item_of(w, "电脑"));
    const auto before = stored();
    w.cb_1->click();
    // The second add is refused with the message the expectation spells out, because an unnamed
    // placeholder is still stored.
    EXPECT_EQ(ui().messages(),
              std::vector<std::string>{"请修改类别名称为\"请输入新类别名称\" 为实际类别名称后再新增类别 "});
    EXPECT_EQ(ui().last("MessageBox")->args[0], "提示");
    // A refused add writes nothing. Instead it moves the selection back to the old placeholder and
    // starts no edit.
    EXPECT_EQ(stored(), before);
    EXPECT_EQ(w.tv_1->selected(), placeholder);
    EXPECT_EQ(w.tv_1->editing(), 0);
  });
  // Only one placeholder row is committed, so the refused add stored no second one.
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"请输入新类别名称"}), 1);
}

TEST_P(CategoryEditTest, AddWithoutAValidSelectionAddsUnderTheRootInGridAndTree) {
  seed({{"所有类别", "TOP", 1}, {"办公设备", "所有类别", 2}, {"废旧", "办公设备", 3}});
  with_window([&](w_product_sort_fixed& w) {
    // Nothing selected yet.
    w.cb_1->click();
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(废旧),请输入新类别名称)");
    // 家具 gets order code 4, one above the highest seeded code of 3.
    finish_edit(w, rt::Value("家具"));

    // The selected item was deleted: its handle names no item any more.
    w.tv_1->click_item(item_of(w, "废旧"));
    // answer_message(1) answers the next question with Yes, and 2 with No, as the delete test
    // shows.
    ui().answer_message(1);
    w.cb_3->click();
    ASSERT_EQ(item_of(w, "废旧"), -1);
    // The handle still held names the deleted 废旧, so the add falls back to the root. The highest
    // remaining code is now 4 (家具), so the placeholder is stored with 5.
    w.cb_1->click();
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备,家具,请输入新类别名称)");
  });
  EXPECT_EQ(stored(), (std::vector<std::string>{"办公设备<所有类别>2", "家具<所有类别>4", "所有类别<TOP>1",
                                                "请输入新类别名称<所有类别>5"}));
}

TEST_P(CategoryEditTest, AddWhenNoCategoryHasAnOrderCodeLeavesItEmpty) {
  seed({{"所有类别", "TOP", std::nullopt}});
  with_window([&](w_product_sort_fixed& w) {
    // Handle 1 is the root item in these tests.
    w.tv_1->click_item(1);
    w.cb_1->click();
  });
  // When no category has an order code, the new row's code also stays empty instead of becoming 1.
  EXPECT_EQ(stored(), (std::vector<std::string>{"所有类别<TOP>", "请输入新类别名称<所有类别>"}));
}

TEST_P(CategoryEditTest, RenameCascadesToDirectChildrenAndAssetsInOneCommit) {
  seed(standard_categories());
  // Five assets in the renamed category and two in its child 电脑. Only the first five should follow
  // the rename.
  seed_assets("办公设备", 5, "A");
  seed_assets("电脑", 2, "B");
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "办公设备"));
    w.cb_2->click();
    EXPECT_EQ(w.tv_1->editing(), item_of(w, "办公设备"));
    EXPECT_EQ(w.is_label, "办公设备");
    EXPECT_EQ(finish_edit(w, rt::Value("办公用品")), 0);
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_FALSE(w.tv_1->EditLabels);
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公用品(电脑(笔记本),打印机),运输设备,O'Neil柜)");
    expect_items_consistent(*w.tv_1, false);
    // The grid row and the tree's child store both carry the new name, so the data on screen
    // agrees with what was committed.
    EXPECT_EQ(w.dw_1->GetItemString(2, "lvname").text(), "办公用品");
    EXPECT_EQ(w.tv_1->ids_child->GetItemString(3, "lvprt").text(), "办公用品");
  });
  // Only the direct children (电脑, 打印机) take the new parent name. The grandchild 笔记本 still points
  // to 电脑, and the B assets keep 电脑.
  EXPECT_EQ(stored(), (std::vector<std::string>{"O'Neil柜<所有类别>7", "办公用品<所有类别>2", "所有类别<TOP>1",
                                                "打印机<办公用品>5", "电脑<办公用品>3", "笔记本<电脑>4",
                                                "运输设备<所有类别>6"}));
  EXPECT_EQ(stored_assets(), (std::vector<std::string>{"A1:办公用品", "A2:办公用品", "A3:办公用品", "A4:办公用品",
                                                       "A5:办公用品", "B1:电脑", "B2:电脑"}));
}

// Categories of one order code stand in the order they were added, in the
// window's grid and tree and in the category list of the card, also after
// one of them was renamed (a new version of its row).
TEST_P(CategoryEditTest, EqualOrderCodesKeepTheOrderOfAdditionThroughARename) {
  // The three children share order code 2 and are seeded in the order 乙, 甲, 丙. That order must
  // survive the rename of 乙.
  seed({{"所有类别", "TOP", 1}, {"乙", "所有类别", 2}, {"甲", "所有类别", 2}, {"丙", "所有类别", 2}});
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "乙"));
    w.cb_2->click();
    ASSERT_EQ(finish_edit(w, rt::Value("乙一")), 0);
  });
  // A second window reads everything back from storage, so the order checked here is the stored
  // order, not the screen's.
  with_window([&](w_product_sort_fixed& w) {
    EXPECT_EQ(grid_names(*w.dw_1), (std::vector<std::string>{"所有类别", "乙一", "甲", "丙"}));
    EXPECT_EQ(outline(*w.tv_1), "所有类别(乙一,甲,丙)");
  });
  // The list store used by the card is retrieved on the same transaction and must return all four
  // rows in the same order.
  rt::DataStore offered("d_product_sort_fixedlist");
  offered.SetTransObject(host::sqlca);
  ASSERT_EQ(offered.Retrieve(), 4);
  EXPECT_EQ(grid_names(offered), (std::vector<std::string>{"所有类别", "乙一", "甲", "丙"}));
}

TEST_P(CategoryEditTest, RenameOfANameWithAQuoteAndOfACategoryWithoutAssets) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "O'Neil柜"));
    w.cb_2->click();
    EXPECT_EQ(finish_edit(w, rt::Value("O'Neil's 柜")), 0);
    EXPECT_TRUE(ui().messages().empty());
  });
  // The quote in the new name is stored as typed, in exactly one row.
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"O'Neil's 柜"}), 1);
}

// One refused or no-op edit of 打印机. It holds a trace label, the text typed, the expected return,
// the messages shown, and whether label editing stays on afterwards.
struct RefusalCase {
  const char* what;
  rt::Value text;
  long result;
  std::vector<std::string> messages;
  bool editing_stays_on;
};

TEST_P(CategoryEditTest, EditsThatAreRefusedOrChangeNothingWriteNothing) {
  seed(standard_categories());
  seed_assets("打印机", 2, "P");
  // 51 single-byte characters, one more than the 50 bytes a name may take.
  const std::string long_name(51, 'x');
  const std::string long_chinese = "激光打印机激光打印机激光打印机激光打印机激光打印机激";  // 26 characters, 52 GBK bytes
  const std::vector<RefusalCase> cases = {
      {"empty text", rt::Value(""), 1, {"类别名称不能为空,请输入类别名称"}, true},
      {"unchanged", rt::Value("打印机"), 0, {}, false},
      {"cancelled", rt::Value(), 0, {}, false},
      {"another category's name", rt::Value("电脑"), 1, {"类别:电脑 已存在,请换一个类别名称 "}, true},
      {"a name with a quote that exists", rt::Value("O'Neil柜"), 1, {"类别:O'Neil柜 已存在,请换一个类别名称 "}, true},
      {"more than 50 bytes", rt::Value(long_name), 1, {"数据修改出错 "}, true},
      {"more than 50 GBK bytes", rt::Value(long_chinese), 1, {"数据修改出错 "}, true},
  };
  // The snapshots taken before the loop must still match after every case, so no case may write to
  // categories or assets.
  const auto categories_before = stored();
  const auto assets_before = stored_assets();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing the calls makes ui().messages() hold only what this case showed.
    ui().clear_calls();
    with_window([&](w_product_sort_fixed& w) {
      w.tv_1->click_item(item_of(w, "打印机"));
      w.cb_2->click();
      EXPECT_EQ(finish_edit(w, c.text), c.result);
      EXPECT_EQ(ui().messages(), c.messages);
      // Refusals that return 1 leave editing on so the user can retype. Unchanged and cancelled
      // edits return 0 and switch it off.
      EXPECT_EQ(w.tv_1->EditLabels.get(), c.editing_stays_on);
      EXPECT_EQ(outline(*w.tv_1), kStandardTree);
      expect_items_consistent(*w.tv_1, false);
    });
    EXPECT_EQ(stored(), categories_before);
    EXPECT_EQ(stored_assets(), assets_before);
  }
  // Blanks are a name.
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "打印机"));
    w.cb_2->click();
    // Two blanks count as a real name. The rename goes through and cascades to both P assets.
    EXPECT_EQ(finish_edit(w, rt::Value("  ")), 0);
  });
  EXPECT_EQ(stored_assets(), (std::vector<std::string>{"P1:  ", "P2:  "}));
}

TEST_P(CategoryEditTest, TheRootCannotBeRenamedByButtonOrByEditingItsLabel) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(1);
    w.cb_2->Enabled = true;  // as a script would press it
    w.cb_2->click();
    // Pressing the button on the root is refused, and no label edit starts.
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"所有类别 是顶层分类,不可以修改的　"});
    EXPECT_EQ(w.tv_1->editing(), 0);

    // A refused edit leaves editing on, so the user can click the root's label.
    w.tv_1->click_item(item_of(w, "电脑"));
    w.cb_2->click();
    // An empty name is refused, which leaves EditLabels on, as the refusal cases show.
    finish_edit(w, rt::Value(""));
    ASSERT_TRUE(w.tv_1->EditLabels);
    ui().clear_calls();
    // With editing on, the root's label can be opened directly. Ending that edit is refused with
    // the same message as the button.
    ASSERT_EQ(w.tv_1->EditLabel(1), 1);
    EXPECT_EQ(finish_edit(w, rt::Value("全部")), 1);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"所有类别 是顶层分类,不可以修改的　"});
    EXPECT_EQ(outline(*w.tv_1), kStandardTree);
  });
  // All seven rows remain, and exactly one still has TOP as its parent.
  EXPECT_EQ(stored().size(), 7u);
  EXPECT_EQ(committed_categories("TOP"), 1);
}

TEST_P(CategoryEditTest, AnEditAfterARefusedOneRenamesTheItemBeingEdited) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "电脑"));
    w.cb_2->click();
    // 打印机 already exists, so the edit is refused and editing stays on.
    EXPECT_EQ(finish_edit(w, rt::Value("打印机")), 1);  // refused: exists
    // The user clicks another label while editing is still on.
    ASSERT_EQ(w.tv_1->EditLabel(item_of(w, "运输设备")), 1);
    EXPECT_EQ(finish_edit(w, rt::Value("")), 1);
    ASSERT_EQ(w.tv_1->EditLabel(item_of(w, "运输设备")), 1);
    // The item being edited, 运输设备, is the one renamed, not 电脑, which is still recorded in
    // is_label.
    EXPECT_EQ(finish_edit(w, rt::Value("车辆")), 0);
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备(电脑(笔记本),打印机),车辆,O'Neil柜)");
    // Only an add or a rename records the label; ending edits leaves it.
    EXPECT_EQ(w.is_label, "电脑");
  });
  // Both 电脑 and 车辆 are stored, and 运输设备 is gone, so the rename hit the right row.
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname in (?, ?)", {"电脑", "车辆"}), 2);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"运输设备"}), 0);
}

TEST_P(CategoryEditTest, DeleteAsksFirstAndRefusesTheRootAndParents) {
  seed(standard_categories());
  seed_assets("打印机", 5, "P");
  with_window([&](w_product_sort_fixed& w) {
    // A parent is refused, naming it.
    w.tv_1->click_item(item_of(w, "电脑"));
    // 电脑 has the child 笔记本, so the delete is refused before any question is asked.
    w.cb_3->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"电脑 有子类别,不能删除,要先把子类删除 "});

    // The question, answered No.
    ui().clear_calls();
    w.tv_1->click_item(item_of(w, "打印机"));
    ui().answer_message(2);
    w.cb_3->click();
    // The question carries its title and text, followed by three numeric arguments as the window
    // passes them.
    EXPECT_EQ(ui().last("MessageBox")->args,
              (std::vector<std::string>{"删除确认", "是否删除类别:打印机", "2", "4", "2"}));
    EXPECT_GT(item_of(w, "打印机"), 0);
    EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"打印机"}), 1);

    // Answered Yes.
    ui().answer_message(1);
    w.cb_3->click();
    EXPECT_EQ(item_of(w, "打印机"), -1);
    // Seven rows minus the deleted 打印机 leaves six.
    EXPECT_EQ(w.dw_1->RowCount(), 6);
    EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"打印机"}), 0);

    // The handle of the deleted item names nothing: a second delete does nothing.
    ui().clear_calls();
    w.cb_3->click();
    EXPECT_TRUE(ui().messages().empty());
    EXPECT_EQ(w.dw_1->RowCount(), 6);

    // Children first, then their parent; a name with a quote works the same.
    w.tv_1->click_item(item_of(w, "笔记本"));
    w.cb_3->click();
    w.tv_1->click_item(item_of(w, "电脑"));
    w.cb_3->click();
    w.tv_1->click_item(item_of(w, "O'Neil柜"));
    w.cb_3->click();
    // The delete of 打印机 and these three deletes leave only the root and its two other children.
    EXPECT_EQ(outline(*w.tv_1), "所有类别(办公设备,运输设备)");

    // The root, by its position, before any question.
    ui().clear_calls();
    w.tv_1->click_item(1);
    w.cb_3->Enabled = true;
    // Only the refusal is shown. The root is caught by its position before the confirmation is
    // asked.
    w.cb_3->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"所有类别 是顶层分类,不可以删除　"});
  });
  EXPECT_EQ(stored(), (std::vector<std::string>{"办公设备<所有类别>2", "所有类别<TOP>1", "运输设备<所有类别>6"}));
  // Assets keep the name of their deleted category.
  EXPECT_EQ(committed_count("select count(1) from Product_fixed where p_sort = ?", {"打印机"}), 5);
}

TEST_P(CategoryEditTest, ARowWaitingInTheGridCountsAsAChild) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    // An unsaved grid row that names 运输设备 as its parent is enough to block the delete.
    const long row = w.dw_1->InsertRow(0);
    w.dw_1->SetItem(row, "lvname", rt::Value("卡车"));
    w.dw_1->SetItem(row, "lvprt", rt::Value("运输设备"));
    w.tv_1->click_item(item_of(w, "运输设备"));
    w.cb_3->click();
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"运输设备 有子类别,不能删除,要先把子类删除 "});
  });
  // Nothing was deleted: all seven stored rows remain.
  EXPECT_EQ(stored().size(), 7u);
}

TEST_P(CategoryEditTest, DeletingThePlaceholderAllowsTheNextAdd) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    w.tv_1->click_item(item_of(w, "运输设备"));
    w.cb_1->click();
    // The cancelled edit leaves the placeholder stored under 运输设备.
    finish_edit(w, rt::Value());
    w.tv_1->click_item(item_of(w, "请输入新类别名称"));
    w.cb_3->click();
    ui().clear_calls();
    w.cb_1->click();  // the deleted item's handle: under the root
    EXPECT_TRUE(ui().messages().empty());
  });
  // The placeholder under 运输设备 is gone. The single placeholder counted below is the new one the
  // add put under the root.
  EXPECT_EQ(committed_categories("运输设备"), 0);
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ?", {"请输入新类别名称"}), 1);
}

TEST_P(CategoryEditTest, AnAddOrRenameStoresPendingOrderCodesWithIt) {
  seed(standard_categories());
  with_window([&](w_product_sort_fixed& w) {
    // Row 6 is 运输设备. Its new order code is only pending in the grid when the rename of 打印机 is
    // committed.
    w.dw_1->SetItem(6, "sort", rt::Value(60L));
    w.tv_1->click_item(item_of(w, "打印机"));
    w.cb_2->click();
    finish_edit(w, rt::Value("复印机"));
  });
  EXPECT_EQ(committed_count("select count(1) from product_sort_fixed where lvname = ? and sort = ?",
                            {"运输设备", 60L}),
            1);
}

}  // namespace
}  // namespace categories_test
