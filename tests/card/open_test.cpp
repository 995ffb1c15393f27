// The card's modes, defaults, rights, side buttons, the form's own events and
// closing.
#include <string>
#include <vector>

#include "card_fixture.h"
#include "categories/w_product_sortlist_fixed.h"
#include "host/frame/rights.h"
#include "host/services/w_calendar.h"
#include "host/services/w_dw_set.h"

namespace card_test {
namespace {

class CardOpenTest : public CardTest {};
FA_INSTANTIATE_ON_ENGINES(CardOpenTest);

TEST_P(CardOpenTest, NewCardStartsWithTheDefaultsAndTheCategoryGiven) {
  struct Case {
    const char* what;
    rt::Value category;
    std::string shown;
  } cases[] = {
      {"a category", rt::Value("办公设备"), "办公设备"},
      {"an empty category", rt::Value(""), "所有类别"},
      {"no category", rt::Value(), "∅"},
  };
  // Both photo settings are on, so the empty picture checked at the end comes from the card being
  // new, not from photos being switched off.
  host::gs_userpic = "1";
  host::gs_photo = "1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    with_new_card(c.category, [&](w_product_fixedadd& card) {
      EXPECT_EQ(card.flag, card::CardMode::New);
      EXPECT_EQ(card.Title.get(), "资产信息");
      ASSERT_EQ(card.dw_1->RowCount(), 1);
      EXPECT_EQ(item(card, "p_sort"), c.shown);
      // The dates start at kToday, the clock the fixture fixes; the rates, p_stop and p_id stay
      // null until something sets them.
      for (const auto& [column, value] :
           std::vector<std::pair<const char*, const char*>>{{"p_qty", "1"},        {"p_maxyear", "1"},
                                                            {"p_oldrate", "5"},    {"p_price", "0"},
                                                            {"p_total", "0"},      {"p_oldtotal", "0"},
                                                            {"sort", "0"},         {"p_oldtype", "平均年限法"},
                                                            {"p_usedate", kToday}, {"p_indate", kToday},
                                                            {"p_makedate", kToday}, {"p_yearrate", "∅"},
                                                            {"p_monthrate", "∅"},  {"p_stop", "∅"},
                                                            {"p_id", "∅"}})
        EXPECT_EQ(item(card, column), value) << column;
      EXPECT_FALSE(card.cb_5->Visible);
      EXPECT_TRUE(card.dw_1->can_edit(1, "p_id"));
      // The computed amounts take no typing; the numbers show the host's masks.
      EXPECT_FALSE(card.dw_1->can_edit(1, "p_total"));
      EXPECT_FALSE(card.dw_1->can_edit(1, "p_oldtotal"));
      // The same background value marks the locked p_id on an edit card further down.
      EXPECT_EQ(card.dw_1->Describe("p_total.background.color"), "15132390");
      card.dw_1->SetItem(1, "p_price", rt::Value(4999));
      // 4999 is shown with a thousands separator and two decimals.
      EXPECT_EQ(card.dw_1->display_text(1, "p_price"), "4,999.00");
      EXPECT_EQ(card.dw_1->Describe("p_oldrate.editmask.mask"), "###,##0.##");
      EXPECT_EQ(picture(card), "");  // no photo is loaded for a new asset
    });
  }
}

// The card's buttons stand beside the form's fields, never on them, and the
// whole form fits its control, so nothing of it hides behind a scroll bar.
TEST_P(CardOpenTest, TheFormFitsTheCardAndItsButtonsLeaveEveryFieldFree) {
  // Room for the control's border on either side, in layout units.
  constexpr long kBorder = 8;
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    const rt::dw::Definition& form = card.dw_1->layout();
    // The detail band plus a border above and below must fit the control's height, so no vertical
    // scroll bar appears.
    EXPECT_LE(form.bands.detail + 2 * kBorder, card.dw_1->Height.get());
    struct Box {
      std::string name;
      long x, y, width, height;
    };
    std::vector<Box> fields;
    // Only placed columns count; their geometry is relative to dw_1, so adding dw_1's X and Y puts
    // them in the window coordinates the buttons use.
    for (const auto& c : form.columns)
      if (c.placed())
        fields.push_back({c.name, card.dw_1->X.get() + c.geometry.x, card.dw_1->Y.get() + c.geometry.y,
                          c.geometry.width, c.geometry.height});
    for (const Box& f : fields) {
      EXPECT_LE(f.x + f.width + kBorder, card.dw_1->X.get() + card.dw_1->Width.get()) << f.name;
      // f.y already includes dw_1's Y, which is taken off again so the bottom edge can be compared
      // with the control's height.
      EXPECT_LE(f.y + f.height - card.dw_1->Y.get() + 2 * kBorder, card.dw_1->Height.get()) << f.name;
    }
    for (const host::uo_xpbutton* b : {card.cb_5, card.cb_2, card.cb_addphoto, card.cb_photo, card.cb_del})
      for (const Box& f : fields) {
        const long x = b->X.get(), y = b->Y.get(), width = b->Width.get(), height = b->Height.get();
        // Two boxes are apart when one lies wholly to the left of, right of, above or below the
        // other; edges that only touch count as apart, e.g. x + width == f.x.
        const bool apart = x + width <= f.x || f.x + f.width <= x || y + height <= f.y || f.y + f.height <= y;
        EXPECT_TRUE(apart) << b->name() << " covers " << f.name;
      }
    // The two small buttons stand on the rows of the fields they serve.
    const auto top_of = [&](const char* name) {
      return card.dw_1->Y.get() + form.find_column(name)->geometry.y;
    };
    // cb_5 serves p_id and cb_2 serves p_sort, so each button's top must equal its field's top.
    EXPECT_EQ(card.cb_5->Y.get(), top_of("p_id"));
    EXPECT_EQ(card.cb_2->Y.get(), top_of("p_sort"));
  });
}

TEST_P(CardOpenTest, EditCardShowsTheAssetWithItsNumberLockedAndItsPhotoUnlessSwitchedOff) {
  seed_asset("A1", {{"p_name", rt::Value("打印机")}, {"p_qty", rt::Value(2)}, {"p_stop", rt::Value("否")}});
  exec("insert into product_photo_fixed (p_id, path) values (?, ?)", {"A1", "/photos/a1.jpg"});
  host::gs_photo = "1";
  // An empty gs_userpic shows the photo just as "1" does; only "0" and a null setting hide it.
  struct Case {
    const char* what;
    host::NullableText userpic;
    std::string picture;
  } cases[] = {
      {"photos on", host::NullableText("1"), "/photos/a1.jpg"},
      {"an empty setting", host::NullableText(""), "/photos/a1.jpg"},
      {"photos off", host::NullableText("0"), ""},
      {"no setting", host::NullableText(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::gs_userpic = c.userpic;
    with_edit_card("A1", [&](w_product_fixedadd& card) {
      EXPECT_EQ(card.flag, card::CardMode::Edit);
      EXPECT_EQ(item(card, "p_name"), "打印机");
      EXPECT_EQ(item(card, "p_qty"), "2");
      EXPECT_FALSE(card.dw_1->can_edit(1, "p_id"));
      // The locked number takes the same background value as the computed amounts on a new card.
      EXPECT_EQ(card.dw_1->Describe("p_id.background.color"), "15132390");
      EXPECT_TRUE(card.cb_5->Visible);
      EXPECT_EQ(picture(card), c.picture);
    });
  }
}

TEST_P(CardOpenTest, AnAssetDeletedMeanwhileGivesAnEmptyFormAndNoNumberChange) {
  with_edit_card("gone", [&](w_product_fixedadd& card) {
    // An unknown number loads no row; pressing cb_5 then opens nothing and shows no message, so
    // the card is the only modal call.
    EXPECT_EQ(card.dw_1->RowCount(), 0);
    card.cb_5->click();
  });
  EXPECT_TRUE(ui().messages().empty());
  EXPECT_TRUE(ui().calls("Modal").size() == 1);  // the card alone
}

TEST_P(CardOpenTest, RightsDisableTheButtonsOfWhatTheUserMayNotDo) {
  seed_asset("A1");
  ASSERT_EQ(host::save_user(host::sqlca, "张三", "张三"), 0);
  ASSERT_EQ(host::save_user(host::sqlca, "李四", "李四"), 0);
  // 张三 is denied both add and edit; 李四 is denied edit but keeps add.
  for (const char* right : {host::kRightAdd, host::kRightEdit})
    ASSERT_EQ(host::set_right(host::sqlca, "张三", kRegisterKey, right, false), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "李四", kRegisterKey, host::kRightEdit, false), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "李四", kRegisterKey, host::kRightAdd, true), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);

  // Across the cases: on an edit card, save and delete follow the edit right and add and add-photo
  // follow the add right; a new card keeps save and delete enabled even without either right; the
  // administrator and no user get all four.
  struct Case {
    const char* what;
    host::NullableText user;
    bool new_card;
    // Enabled: cb_save, cb_del, cb_add, cb_addphoto.
    std::vector<bool> enabled;
  } cases[] = {
      {"the administrator edits", host::NullableText(host::kAdministrator), false, {true, true, true, true}},
      {"no user edits", host::NullableText(), false, {true, true, true, true}},
      {"without both rights, editing", host::NullableText("张三"), false, {false, false, false, false}},
      {"without both rights, a new asset", host::NullableText("张三"), true, {true, true, false, false}},
      {"adding but not editing", host::NullableText("李四"), false, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host::set_current_user(c.user);
    auto check = [&](w_product_fixedadd& card) {
      EXPECT_EQ((std::vector<bool>{card.cb_save->Enabled, card.cb_del->Enabled, card.cb_add->Enabled,
                                   card.cb_addphoto->Enabled}),
                c.enabled);
      EXPECT_TRUE(card.cb_5->Enabled);  // refuses at the click instead
    };
    if (c.new_card) with_new_card(rt::Value(""), check);
    else with_edit_card("A1", check);
  }
}

TEST_P(CardOpenTest, NumberChangeButtonAsksTheEditRightAndHandsOnTheShownNumber) {
  seed_asset("A1");
  ASSERT_EQ(host::save_user(host::sqlca, "张三", "张三"), 0);
  ASSERT_EQ(host::set_right(host::sqlca, "张三", kRegisterKey, host::kRightEdit, false), 0);
  ASSERT_EQ(host::sqlca.Commit(), 0);

  // Collects the old number each number-change window is given; if it stays empty, the window
  // never opened.
  std::vector<std::string> opened_with;
  ui().drive("w_product_fixedid_modi",
             [&](rt::Window& w) { opened_with.push_back(dynamic_cast<w_product_fixedid_modi&>(w).ls_oldid); });
  host::set_current_user(host::NullableText("张三"));
  with_edit_card("A1", [&](w_product_fixedadd& card) { card.cb_5->click(); });
  // Without the edit right the click is refused with a message and no window opens; the
  // administrator's click then hands over A1.
  EXPECT_EQ(ui().messages(), std::vector<std::string>{"你没有修改权限"});
  EXPECT_TRUE(opened_with.empty());

  host::set_current_user(host::NullableText(host::kAdministrator));
  with_edit_card("A1", [&](w_product_fixedadd& card) { card.cb_5->click(); });
  EXPECT_EQ(opened_with, std::vector<std::string>{"A1"});
}

TEST_P(CardOpenTest, CategoryPickerAnswerIsWrittenUnlessCancelledOrEmpty) {
  struct Case {
    const char* answer;  // nullptr: the picker's window is closed without an answer
    std::string category;
  } cases[] = {{"cancel", "办公设备"}, {"运输设备", "运输设备"}, {"", "办公设备"}, {nullptr, "办公设备"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer ? c.answer : "closed");
    std::string parameter;
    ui().drive("w_product_sortlist_fixed", [&](rt::Window& w) {
      parameter = dynamic_cast<categories::w_product_sortlist_fixed&>(w).ls_id;
      if (c.answer) rt::CloseWithReturn(w, c.answer);
      else rt::Close(w);
    });
    with_new_card(rt::Value("办公设备"), [&](w_product_fixedadd& card) {
      card.cb_2->click();
      EXPECT_EQ(item(card, "p_sort"), c.category);
      EXPECT_EQ(item(card, "p_yearrate"), "∅");  // nothing else changes
    });
    // The picker is opened with the parameter "modi" each time.
    EXPECT_EQ(parameter, "modi");
  }
}

TEST_P(CardOpenTest, DateFieldsTakeOnlyThePickersAnswer) {
  std::vector<std::string> picker_given;
  std::string pick;  // "" cancels
  ui().drive("w_calendar", [&](rt::Window& w) {
    // The calendar gets the field's current date through StringParm; pick is read only when the
    // calendar runs, so setting it before each click sets that click's answer.
    picker_given.push_back(rt::message().StringParm);
    rt::CloseWithReturn(w, pick);
  });
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    // p_usedate cannot be typed into; the dates change only through a click and the calendar.
    EXPECT_FALSE(card.dw_1->can_edit(1, "p_usedate"));

    pick = "2023-02-01";
    card.dw_1->user_clicked(1, "p_indate");
    EXPECT_EQ(item(card, "p_indate"), "2023-02-01");
    // Only the clicked field takes the answer; the other dates keep kToday.
    EXPECT_EQ(item(card, "p_usedate"), kToday);

    pick = "";
    card.dw_1->user_clicked(1, "p_usedate");
    EXPECT_EQ(item(card, "p_usedate"), kToday);

    // A null date and a malformed one are each refused with a message before any calendar opens,
    // so picker_given holds only the two earlier opens and the bad text stays in the field.
    card.dw_1->SetItem(1, "p_makedate", rt::Value());
    card.dw_1->user_clicked(1, "p_makedate");
    card.dw_1->SetItem(1, "p_makedate", "2023-13-45");
    card.dw_1->user_clicked(1, "p_makedate");
    EXPECT_EQ(item(card, "p_makedate"), "2023-13-45");
  });
  EXPECT_EQ(picker_given, (std::vector<std::string>{kToday, kToday}));
  EXPECT_EQ(ui().messages(), (std::vector<std::string>{"【】不是合法的日期", "【2023-13-45】不是合法的日期"}));
}

TEST_P(CardOpenTest, DepartmentNarrowsBothPersonListsAndKeepsTheChosenPeople) {
  exec("insert into departments (name) values ('财务部')");
  exec("insert into departments (name) values ('O''Neil部')");
  for (const auto& [name, department] : std::vector<std::pair<const char*, const char*>>{
           {"张三", "财务部"}, {"李四", "财务部"}, {"王五", "行政部"}, {"赵六", "O'Neil部"}})
    exec("insert into employees (name, department) values (?, ?)", {name, department});
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    // 王五 is chosen before the department; choosing 财务部 afterwards narrows both person lists to its
    // two people, yet 王五 stays in the field.
    card.dw_1->user_choose(1, "p_saveperson", "王五");
    card.dw_1->user_choose(1, "p_savedepartment", "财务部");
    for (const char* list : {"p_saveperson", "p_useperson"}) {
      rt::DataWindowChild child;
      ASSERT_EQ(card.dw_1->GetChild(list, child), 1);
      EXPECT_EQ(child->RowCount(), 2) << list;
    }
    EXPECT_EQ(item(card, "p_saveperson"), "王五");
    // A department whose name holds a quote is compared as the value it is.
    card.dw_1->user_choose(1, "p_savedepartment", "O'Neil部");
    rt::DataWindowChild users;
    card.dw_1->GetChild("p_useperson", users);
    // Only 赵六 belongs to O'Neil部, so the list must hold just that one row.
    ASSERT_EQ(users->RowCount(), 1);
    EXPECT_EQ(users->GetItemString(1, "name").to_text(), "赵六");
  });
}

// On a new installation the host's lists are empty: a unit, a brand, a
// department and people typed on one card are stored, and the next card
// offers them, the people under the department they were typed with.
TEST_P(CardOpenTest, TypedUnitBrandDepartmentAndPeopleAreOfferedByTheNextCard) {
  // Each value is typed as a user would, and each must be accepted (type returns 1) before saving.
  const std::vector<std::pair<const char*, const char*>> typed = {
      {"p_int", "箱"}, {"p_brand", "华为"}, {"p_savedepartment", "研发部"}, {"p_saveperson", "孙七"},
      {"p_useperson", "周八"}};
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    fill(card, "A1");
    for (const auto& [column, text] : typed) ASSERT_EQ(type(card, column, text), 1) << column;
    card.cb_save->click();
  });
  EXPECT_EQ(committed("select p_int, p_brand, p_savedepartment, p_saveperson, p_useperson from Product_fixed"),
            std::vector<std::string>{"箱|华为|研发部|孙七|周八"});

  auto offered = [](w_product_fixedadd& card, const char* column) {
    rt::DataWindowChild list;
    EXPECT_EQ(card.dw_1->GetChild(column, list), 1);
    std::vector<std::string> names;
    // Reads the first column of every row in a drop-down list; a child that could not be fetched
    // gives an empty list.
    for (long r = 1; list && r <= list->RowCount(); ++r) names.push_back(list->GetItem(r, 1).to_text());
    return names;
  };
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    EXPECT_EQ(offered(card, "p_int"), std::vector<std::string>{"箱"});
    EXPECT_EQ(offered(card, "p_brand"), std::vector<std::string>{"华为"});
    EXPECT_EQ(offered(card, "p_savedepartment"), std::vector<std::string>{"研发部"});
    card.dw_1->user_choose(1, "p_savedepartment", "研发部");
    for (const char* people : {"p_saveperson", "p_useperson"})
      EXPECT_EQ(offered(card, people), (std::vector<std::string>{"周八", "孙七"})) << people;
    type(card, "p_savedepartment", "行政部");
    // A department typed with no people under it leaves the person list empty.
    EXPECT_TRUE(offered(card, "p_saveperson").empty());
  });
}

// 配置 keeps the form's layout for the user; every card opens with it.
TEST_P(CardOpenTest, TheFormOpensWithTheLayoutTheUserSaved) {
  // Clears col_visible for p_supplier in the settings window and confirms with OK.
  auto hide_supplier = [](rt::Window& window) {
    auto& settings = dynamic_cast<host::w_dw_set&>(window);
    for (long r = 1; r <= settings.dw_cols->RowCount(); ++r)
      if (settings.dw_cols->GetItem(r, "col_name").to_text() == "p_supplier")
        settings.dw_cols->SetItem(r, "col_visible", rt::Value("0"));
    settings.cb_ok->click();
  };
  auto supplier_shown = [](w_product_fixedadd& card) { return card.dw_1->layout().find_column("p_supplier")->visible; };
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    EXPECT_TRUE(supplier_shown(card));
    ui().drive("w_dw_set", hide_supplier);
    card.cb_4->click();
    EXPECT_FALSE(supplier_shown(card));
  });
  // A second card for the same user opens without the supplier, but one for 张三 still shows it, so
  // the saved layout belongs to the user.
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) { EXPECT_FALSE(supplier_shown(card)); });
  host::set_current_user(host::NullableText("张三"));
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) { EXPECT_TRUE(supplier_shown(card)) << "another user"; });
}

TEST_P(CardOpenTest, NewNumberOfAStoredAssetIsWarnedOnceAndKept) {
  seed_asset("A1");
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    type(card, "p_id", " A1 ");
    // The duplicate is warned about when p_id is left, yet the text is kept exactly as typed,
    // spaces included, the cursor stays on p_id, and editflag is "1".
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"编号重复"});
    EXPECT_EQ(item(card, "p_id"), " A1 ");
    EXPECT_EQ(card.dw_1->GetColumnName(), "p_id");
    EXPECT_EQ(card.editflag, "1");
    type(card, "p_id", "A2");
  });
  // Typing A2 afterwards adds no message, so the warning was shown only once.
  EXPECT_EQ(ui().messages().size(), 1u);
}

TEST_P(CardOpenTest, RightButtonShowsNothingAndSettingsOpenOnTheForm) {
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
    card.dw_1->user_rbuttondown(1, "p_name");
    // A right-click on the form opens no popup menu.
    EXPECT_TRUE(ui().calls("PopMenu").empty());
    ui().drive("w_dw_set", [](rt::Window& w) { rt::Close(w); });
    card.cb_4->click();
    ASSERT_NE(ui().last("Modal"), nullptr);
    // cb_4 opens w_dw_set as a modal window, the same button the saved-layout case uses.
    EXPECT_EQ(ui().last("Modal")->args.at(0), "w_dw_set");
  });
}

TEST_P(CardOpenTest, CloseRequeriesTheRegisterOnlyWhenFastIsOn) {
  w_test_register* sheet = open_register();
  ASSERT_NE(sheet, nullptr);
  struct Case {
    host::NullableText fast;
    int queries;
  } cases[] = {{host::NullableText("1"), 1}, {host::NullableText("0"), 0}, {host::NullableText(), 0}};
  for (const Case& c : cases) {
    // Only "1" requeries the register once when the card closes; "0" and a null setting leave it
    // alone.
    host::gs_fast = c.fast;
    sheet->queries = 0;
    bool closed = false;
    with_new_card(rt::Value(""), [&](w_product_fixedadd& card) {
      card.cb_exit->click();
      closed = !card.is_open();
    });
    EXPECT_TRUE(closed);
    EXPECT_EQ(sheet->queries, c.queries) << c.fast;
  }
  // Without a register sheet the card just closes.
  rt::Close(*sheet);
  host::gs_fast = "1";
  with_new_card(rt::Value(""), [&](w_product_fixedadd& card) { card.press_escape(); });
  EXPECT_TRUE(ui().messages().empty());
}

}  // namespace
}  // namespace card_test
