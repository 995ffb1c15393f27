// The six record windows (accessory, document, change, repair, loan, return)
// share one suite: each case runs on every window, described by its class,
// its page list, its entry form and its table. A save stores the user's entry
// once, refreshes only its own page list with the window's own asset number
// and closes; a refused save or commit rolls back, tells the user and keeps
// the window open with the entry, and a retry stores it once; a save never
// writes over what another user stored since the window read it, and a
// record another user deleted leaves the page list; the close buttons store
// nothing.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "subrecords_fixture.h"
#include "support/all_or_nothing.h"

namespace subrecords_test {
namespace {

struct RecordCase {
  const char* window;
  const char* page;
  const char* list;
  const char* form;   // "": the return window, whose one entry is sle_content
  const char* table;
  const char* add;    // "": the window only works on a stored record
  const char* edit;   // the page button that opens it for a stored record
  const char* typed;  // the column the user's entry is stored in
  std::vector<std::string> failures;  // what a failed save tells
  // What a save tells when it finds no asset under the window's number;
  // nullptr: the window writes no asset number and takes no asset lock.
  const char* gone;
  // Whether an edit locks the asset too (it writes into the asset by its
  // number); otherwise only a new record does, and an edit is found by its id.
  bool edit_locks_asset = false;
};

const std::vector<RecordCase>& record_cases() {
  static const std::vector<RecordCase> cases = {
      {"w_product_fixed_append_add", "append", "dw_1", "d_product_fixed_append_add", "Product_fixed_append",
       "cb_add", "cb_edit", "p_name", {"保存失败"}, "该资产不存在了"},
      {"w_product_fixed_files_add", "doc", "dw_2", "d_product_fixed_files_add", "Product_fixed_files", "cb_1",
       "cb_2", "content", {"保存失败"}, "该资产不存在了"},
      {"w_product_fixed_change_add", "change", "dw_3", "d_product_fixed_change_add", "Product_fixed_change",
       "cb_4", "cb_5", "reason", {"保存失败", "更新原资产信息失败"}, "更新原资产信息失败", true},
      {"w_product_fixed_repair_add", "repair", "dw_4", "d_product_fixed_repair_add", "Product_fixed_repair",
       "cb_7", "cb_8", "reason", {"保存失败"}, "该资产不存在了"},
      {"w_product_fixed_borrow_add", "borrow", "dw_5", "d_product_fixed_borrow_add", "Product_fixed_borrow",
       "cb_10", "cb_11", "content", {"保存失败"}, "该资产不存在了"},
      {"w_product_fixed_borrow_back", "borrow", "dw_5", "", "Product_fixed_borrow", "", "cb_13", "backcontent",
       {"归还失败"}, nullptr},
  };
  return cases;
}

class RecordWindowTest : public SubrecordTest {
 protected:
  // Assets A and B; the return window needs a loan of A to return.
  void reset(const RecordCase& c) {
    clear_tables();
    seed_asset("A");
    seed_asset("B");
    if (!*c.add) seed_record(c.table, "A", "content", "借出");
  }

  // As reset, with the case's table holding one record of A, entered "旧".
  void reset_to_one_record(const RecordCase& c) {
    reset(c);
    exec(std::string("delete from ") + c.table);
    seed_record(c.table, "A", c.typed, "旧");
  }

  host::u_dw1& list(const RecordCase& c) { return pane().get<host::u_dw1>(std::string(c.page) + "." + c.list); }
  host::uo_xpbutton& page_button(const RecordCase& c, const char* name) {
    return pane().get<host::uo_xpbutton>(std::string(c.page) + "." + name);
  }

  // The window on a new record (the return window: on the loan listed first),
  // opened from the pane fed with asset A.
  bool open_new(const RecordCase& c, const std::function<void(rt::Window&)>& act) {
    sheet().wf_setvalue("A");
    return with_window(c.window, act, [&] { page_button(c, *c.add ? c.add : c.edit).click(); });
  }
  // The window on the stored record shown in `row` of the page list.
  bool open_stored(const RecordCase& c, long row, const std::function<void(rt::Window&)>& act) {
    sheet().wf_setvalue("A");
    list(c).user_clicked(row, c.typed);
    return with_window(c.window, act, [&] { page_button(c, c.edit).click(); });
  }

  void enter(rt::Window& w, const RecordCase& c, const std::string& text) {
    if (*c.form) {
      type(w.get<rt::DataWindow>("dw_1"), c.typed, text);
    } else {
      w.get<host::uo_xp_textbox>("sle_content").user_edit(text);
    }
  }
  // The entry as the window shows it.
  std::string entered(rt::Window& w, const RecordCase& c) {
    if (*c.form) return w.get<rt::DataWindow>("dw_1").GetItemString(1, c.typed).to_text();
    return w.get<host::uo_xp_textbox>("sle_content").of_gettext();
  }
  static void save(rt::Window& w) { w.get<host::uo_xpbutton>("cb_save").click(); }

  // The records of the case's table, "num|entry", in the order stored.
  std::vector<std::string> stored(const RecordCase& c) {
    return committed_rows(std::string("select num, ") + c.typed + " from " + c.table + " order by id");
  }
  // What the other user does to asset A while the window is open: deletes
  // it, or gives it the number A2.
  struct AssetTakenAway {
    const char* what;
    std::vector<Statement> statements;
    bool renumbered;
  };
  static std::vector<AssetTakenAway> ways_asset_is_taken_away() {
    return {{"deleted", deleting_asset("A"), false}, {"renumbered", renumbering_asset("A", "A2"), true}};
  }

  std::vector<std::string> listed_assets(const RecordCase& c) {
    std::vector<std::string> out;
    for (long r = 1; r <= list(c).RowCount(); ++r) out.push_back(list(c).GetItemString(r, "num").to_text());
    return out;
  }
};
FA_INSTANTIATE_ON_ENGINES(RecordWindowTest);

TEST_P(RecordWindowTest, SaveStoresOnceRefreshesItsOwnListWithItsOwnAssetAndCloses) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    reset(c);
    // Records of A on the other pages, which only a refresh of theirs would show.
    for (const RecordCase& other : record_cases())
      if (std::string(other.table) != c.table) seed_record(other.table, "A", other.typed, "别");
    ui().clear_calls();
    bool closed = false;
    ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
      enter(w, c, "甲");
      sheet().wf_setvalue("B");  // the register moves on meanwhile
      save(w);
      closed = !w.is_open();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(stored(c), std::vector<std::string>{"A|甲"});
    EXPECT_EQ(listed_assets(c), std::vector<std::string>{"A"});
    for (host::u_dw1* other : {pane().dw_1, pane().dw_2, pane().dw_3, pane().dw_4, pane().dw_5}) {
      if (other != &list(c)) {
        EXPECT_EQ(other->RowCount(), 0) << other->name() << " was read again";
      }
    }
    EXPECT_TRUE(ui().messages().empty());
  }
}

TEST_P(RecordWindowTest, EditWritesOnlyTheRecordOfTheCurrentRow) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    reset(c);
    exec(std::string("delete from ") + c.table);
    seed_record(c.table, "A", c.typed, "旧一");
    seed_record(c.table, "A", c.typed, "旧二");
    // Newest first: row 2 of the list is the first record.
    ASSERT_TRUE(open_stored(c, 2, [&](rt::Window& w) {
      if (*c.form) {
        EXPECT_EQ(entered(w, c), "旧一");
      }
      enter(w, c, "新");
      save(w);
    }));
    EXPECT_EQ(stored(c), (std::vector<std::string>{"A|新", "A|旧二"}));
  }
}

TEST_P(RecordWindowTest, RefusedSaveKeepsWindowAndEntryAndARetryStoresOnce) {
  struct Fault {
    const char* what;
    void (*arm)();
  };
  const Fault faults[] = {
      {"the first statement fails", [] { host::sqlca.faults().fail_statement = 1; }},
      {"the commit fails", [] { host::sqlca.faults().fail_commit = true; }},
  };
  for (const RecordCase& c : record_cases()) {
    for (const Fault& fault : faults) {
      SCOPED_TRACE(std::string(c.window) + ", " + fault.what);
      reset(c);
      const auto before = stored(c);
      ui().clear_calls();
      bool closed_after_retry = false;
      ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
        enter(w, c, "甲");
        fault.arm();
        save(w);
        host::sqlca.faults() = {};
        EXPECT_TRUE(w.is_open());
        EXPECT_EQ(last_message(), c.failures.front());
        EXPECT_EQ(entered(w, c), "甲");
        EXPECT_EQ(stored(c), before);

        save(w);
        closed_after_retry = !w.is_open();
      }));
      EXPECT_TRUE(closed_after_retry);
      EXPECT_EQ(stored(c), std::vector<std::string>{"A|甲"});
    }
  }
}

TEST_P(RecordWindowTest, EverySaveIsAllOrNothing) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    bool closed = false;
    std::string told;
    fa_test::AllOrNothing check;
    check.reset = [&] { reset(c); };
    check.stored = [&] {
      auto s = stored(c);
      for (auto& a : stored_asset("A")) s.push_back("asset " + a);
      return s;
    };
    // The entry, stored once; the asset as it was.
    check.must_leave = [&] {
      std::vector<std::string> s{"A|甲"};
      for (auto& a : stored_asset("A")) s.push_back("asset " + a);
      return s;
    };
    check.command = [&] {
      // Opening the window only reads; the faults are meant for the save.
      const rt::FaultPlan planned = host::sqlca.faults();
      host::sqlca.faults() = {};
      ui().clear_calls();
      open_new(c, [&](rt::Window& w) {
        enter(w, c, "甲");
        host::sqlca.faults() = planned;
        save(w);
        closed = !w.is_open();
      });
      told = last_message();
    };
    check.after_run = [&](const std::string& what) {
      if (closed) {
        EXPECT_EQ(told, "");
      } else {
        EXPECT_THAT(c.failures, testing::Contains(told));
      }
      if (what == "commit") {
        EXPECT_FALSE(closed);
      }
    };
    fa_test::expect_all_or_nothing(check);
  }
}

// Another user deleted the window's asset, or gave it another number, while
// the window was open: no record is written under a number no asset has,
// the window stays open with the entry and says why.
TEST_P(RecordWindowTest, ASaveForAnAssetAnotherUserDeletedOrRenumberedWritesNothing) {
  for (const RecordCase& c : record_cases()) {
    if (c.gone == nullptr) continue;
    for (const AssetTakenAway& other : ways_asset_is_taken_away()) {
      SCOPED_TRACE(std::string(c.window) + ", the asset " + other.what);
      reset(c);
      ui().clear_calls();
      std::vector<std::string> left_by_other_user;
      ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
        enter(w, c, "甲");
        other_user_commits(other.statements);
        left_by_other_user = stored(c);
        save(w);
        EXPECT_TRUE(w.is_open());
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.gone});
        EXPECT_EQ(entered(w, c), "甲");
      }));
      host::sqlca.Commit();  // whatever commits next finds nothing of the save
      EXPECT_EQ(stored(c), left_by_other_user);
    }
  }
}

// The other user's delete or renumbering is still open when the window
// saves a new record or an edited one: the save is seen waiting for it, then
// finds the asset gone, or (an edit that writes no asset) its record deleted.
// Had it not waited, its record would have come in under the old number
// after the other user had moved or removed the asset's records. An edit
// that writes no asset, of a record the renumbering carried along, is
// stored under the new number once the renumbering is in.
TEST_P(RecordWindowTest, ASaveWaitsForAnOpenDeleteOrRenumberingOfItsAssetAndThenWritesNothingUnderTheOldNumber) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  for (const RecordCase& c : record_cases()) {
    if (c.gone == nullptr) continue;
    for (const AssetTakenAway& other : ways_asset_is_taken_away()) {
      for (const bool stored_record : {false, true}) {
        SCOPED_TRACE(std::string(c.window) + ", the asset " + other.what + (stored_record ? ", an edit" : ", a new record"));
        reset(c);
        if (stored_record) seed_record(c.table, "A", c.typed, "旧");
        const auto before = stored(c);
        ui().clear_calls();
        bool closed = false;
        const auto act = [&](rt::Window& w) {
          enter(w, c, "甲");
          auto other_user = other_user_runs(other.statements);
          ASSERT_TRUE(other_user);
          EXPECT_TRUE(while_other_user_holds(*other_user, [&] { save(w); })) << "the save did not wait";
          closed = !w.is_open();
          if (!closed) {
            EXPECT_EQ(entered(w, c), "甲");
          }
        };
        ASSERT_TRUE(stored_record ? open_stored(c, 1, act) : open_new(c, act));
        host::sqlca.Commit();
        if (stored_record && other.renumbered && !c.edit_locks_asset) {
          EXPECT_TRUE(closed);
          EXPECT_TRUE(ui().messages().empty());
          EXPECT_EQ(stored(c), std::vector<std::string>{"A2|甲"});
          continue;
        }
        EXPECT_FALSE(closed);
        const char* told = stored_record && !c.edit_locks_asset ? "该记录已被其他用户修改，请关闭后重新打开" : c.gone;
        EXPECT_EQ(ui().messages(), std::vector<std::string>{told});
        // Whatever the other user left, nothing of the save.
        std::vector<std::string> expected;
        for (const std::string& row : before)
          if (other.renumbered) expected.push_back("A2" + row.substr(1));
        EXPECT_EQ(stored(c), expected);
      }
    }
  }
}

// Another user saved or deleted the stored record after this window read it:
// the window's save writes nothing over it, rolls back, keeps the entry on
// screen and says so; closing it and opening the record again shows the
// other user's edit, and that save is stored.
TEST_P(RecordWindowTest, ASaveNeverWritesOverAnotherUsersEditOfTheRecord) {
  struct OtherUser {
    const char* what;
    Statement statement;
    std::vector<std::string> leaves;  // what the other user left stored
  };
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    const OtherUser others[] = {
        {"edited", {std::string("update ") + c.table + " set " + c.typed + " = ?", {rt::Value("乙")}}, {"A|乙"}},
        {"deleted", {std::string("delete from ") + c.table, {}}, {}},
    };
    for (const OtherUser& other : others) {
      SCOPED_TRACE(std::string(c.window) + ", the record " + other.what);
      reset_to_one_record(c);
      ui().clear_calls();
      ASSERT_TRUE(open_stored(c, 1, [&](rt::Window& w) {
        enter(w, c, "甲");
        other_user_commits({other.statement});
        save(w);
        EXPECT_TRUE(w.is_open());
        EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
        EXPECT_EQ(entered(w, c), "甲");
      }));
      host::sqlca.Commit();  // whatever commits next finds nothing of the save
      EXPECT_EQ(stored(c), other.leaves);
      if (other.leaves.empty()) continue;
      ui().clear_calls();
      bool closed = false;
      ASSERT_TRUE(open_stored(c, 1, [&](rt::Window& w) {
        EXPECT_EQ(entered(w, c), "乙");
        enter(w, c, "甲");
        save(w);
        closed = !w.is_open();
      }));
      EXPECT_TRUE(closed);
      EXPECT_TRUE(ui().messages().empty());
      EXPECT_EQ(stored(c), std::vector<std::string>{"A|甲"});
    }
  }
}

// Another user deleted the stored record, before the window opened on it or
// while it was open. A save with nothing of the user's to write loses
// nothing: it writes nothing and closes without a word, as any save does. A
// save with the user's entry, and every save of the change window (which
// writes the asset too), writes nothing, keeps the window open with the entry
// and says why. Either way the page list is read again without the row, so
// that the user is not led back to the same save.
TEST_P(RecordWindowTest, ASaveOfARecordAnotherUserDeletedWritesNothingAndTheListLetsItGo) {
  struct Situation {
    const char* what;
    bool deleted_before_opening;
    bool user_entered;
    bool with_its_asset = false;  // the other user deleted the asset, its records along
  };
  const Situation situations[] = {
      {"gone before the window opened", true, false},
      {"deleted while open, saved unchanged", false, false},
      {"deleted while open, saved with an entry", false, true},
      {"deleted with its asset while open, saved with an entry", false, true, true},
  };
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    for (const Situation& s : situations) {
      SCOPED_TRACE(std::string(c.window) + ", " + s.what);
      reset_to_one_record(c);
      // After-values a save would carry into the asset.
      if (std::string(c.table) == "Product_fixed_change")
        exec("update Product_fixed_change set p_statesend = ?, p_savedepartmentend = ?, p_savepersonend = ?, "
             "p_addressend = ?, p_qtyend = ?, p_totalend = ?",
             {"报废", "工程部", "王五", "二楼", 7L, rt::Decimal(70)});
      const auto asset_before = stored_asset("A");
      const std::vector<Statement> deleting =
          s.with_its_asset ? deleting_asset("A") : std::vector<Statement>{{std::string("delete from ") + c.table, {}}};
      sheet().wf_setvalue("A");
      if (s.deleted_before_opening) other_user_commits(deleting);
      list(c).user_clicked(1, c.typed);
      ui().clear_calls();
      bool closed = false;
      ASSERT_TRUE(with_window(c.window, [&](rt::Window& w) {
        if (!s.deleted_before_opening) other_user_commits(deleting);
        if (s.user_entered) enter(w, c, "甲");
        save(w);
        closed = !w.is_open();
        if (s.user_entered) {
          EXPECT_EQ(entered(w, c), "甲");
        }
      }, [&] { page_button(c, c.edit).click(); }));
      host::sqlca.Commit();  // whatever commits next finds nothing of the save
      const bool refused = s.user_entered || c.edit_locks_asset;
      EXPECT_EQ(closed, !refused);
      // The change window finds the asset gone before its record.
      const char* told = s.with_its_asset && c.edit_locks_asset ? c.gone : "该记录已被其他用户修改，请关闭后重新打开";
      EXPECT_EQ(ui().messages(), refused ? std::vector<std::string>{told} : std::vector<std::string>{});
      EXPECT_TRUE(stored(c).empty());
      if (s.with_its_asset) {
        EXPECT_TRUE(stored_asset("A").empty());
      } else {
        EXPECT_EQ(stored_asset("A"), asset_before);
      }
      EXPECT_EQ(list(c).RowCount(), 0) << "the list still shows the record that is gone";
    }
  }
}

// Another user gave the asset another number while the pane still lists its
// records under the old one, before the window opened on a record or while
// it was open. A record is updated by its id, and the renumbering that
// carried it along is no edit of it, so an edit of a listed record is stored
// under the number it now carries; only what writes under the asset's
// number is refused: a new record, and the change window's update of the
// asset.
TEST_P(RecordWindowTest, AnEditOfARecordListedUnderItsAssetsOldNumberIsStored) {
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    for (const bool while_open : {false, true}) {
      SCOPED_TRACE(std::string(c.window) + (while_open ? ", renumbered while open" : ", renumbered before opening"));
      reset_to_one_record(c);
      sheet().wf_setvalue("A");
      if (!while_open) other_user_commits(renumbering_asset("A", "A2"));
      list(c).user_clicked(1, c.typed);
      ui().clear_calls();
      bool closed = false;
      ASSERT_TRUE(with_window(c.window, [&](rt::Window& w) {
        enter(w, c, "甲");
        if (while_open) other_user_commits(renumbering_asset("A", "A2"));
        save(w);
        closed = !w.is_open();
        if (!closed) {
          EXPECT_EQ(entered(w, c), "甲");
        }
      }, [&] { page_button(c, c.edit).click(); }));
      host::sqlca.Commit();
      if (c.edit_locks_asset) {
        EXPECT_FALSE(closed);
        EXPECT_EQ(ui().messages(), std::vector<std::string>{c.gone});
        EXPECT_EQ(stored(c), std::vector<std::string>{"A2|旧"});
      } else {
        EXPECT_TRUE(closed);
        EXPECT_TRUE(ui().messages().empty());
        EXPECT_EQ(stored(c), std::vector<std::string>{"A2|甲"});
      }

      ui().clear_calls();
      ASSERT_TRUE(with_window(c.window, [&](rt::Window& w) {
        enter(w, c, "乙");
        save(w);
        EXPECT_TRUE(w.is_open());
      }, [&] { page_button(c, c.add).click(); }));
      host::sqlca.Commit();
      EXPECT_EQ(ui().messages(), std::vector<std::string>{c.gone});
      EXPECT_EQ(stored(c), std::vector<std::string>{c.edit_locks_asset ? "A2|旧" : "A2|甲"});
    }
  }
}

// The other user's save of the record is still open when the window saves:
// the save is seen waiting for it and then finds the record changed.
TEST_P(RecordWindowTest, ASaveWaitsForAnOpenEditOfItsRecordAndThenWritesNothing) {
  if (!on_postgres()) GTEST_SKIP() << "a waiting SQLite writer cannot be seen from outside";
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    SCOPED_TRACE(c.window);
    reset_to_one_record(c);
    ui().clear_calls();
    ASSERT_TRUE(open_stored(c, 1, [&](rt::Window& w) {
      enter(w, c, "甲");
      auto other = other_user_runs({{std::string("update ") + c.table + " set " + c.typed + " = ?", {rt::Value("乙")}}});
      ASSERT_TRUE(other);
      EXPECT_TRUE(while_other_user_holds(*other, [&] { save(w); })) << "the save did not wait";
      EXPECT_TRUE(w.is_open());
      EXPECT_EQ(ui().messages(), std::vector<std::string>{"该记录已被其他用户修改，请关闭后重新打开"});
    }));
    host::sqlca.Commit();
    EXPECT_EQ(stored(c), std::vector<std::string>{"A|乙"});
  }
}

// One user alone never meets the refusal: a record saved, opened and saved
// again, and once more, is stored each time.
TEST_P(RecordWindowTest, OneUserSavingTheSameRecordAgainAndAgainIsNeverRefused) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    reset_to_one_record(c);
    ui().clear_calls();
    for (const char* entry : {"一", "二", "三"}) {
      bool closed = false;
      ASSERT_TRUE(open_stored(c, 1, [&](rt::Window& w) {
        enter(w, c, entry);
        save(w);
        closed = !w.is_open();
      }));
      EXPECT_TRUE(closed) << entry;
      EXPECT_EQ(stored(c), std::vector<std::string>{std::string("A|") + entry});
    }
    EXPECT_TRUE(ui().messages().empty());
  }
}

TEST_P(RecordWindowTest, CloseButtonsStoreNothingAndAskNothing) {
  struct Closer {
    const char* what;
    void (*close)(rt::Window&);
  };
  const Closer closers[] = {
      {"关闭", [](rt::Window& w) { w.get<host::uo_xpbutton>("cb_exit").click(); }},
      {"关闭(&E)", [](rt::Window& w) { w.get<host::uo_xpbutton>("cb_2").click(); }},
      {"Esc", [](rt::Window& w) { w.press_escape(); }},
      {"Enter", [](rt::Window& w) { w.press_enter(); }},
  };
  for (const RecordCase& c : record_cases()) {
    for (const Closer& closer : closers) {
      SCOPED_TRACE(std::string(c.window) + ", " + closer.what);
      reset(c);
      const auto before = stored(c);
      ui().clear_calls();
      bool closed = false;
      ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
        enter(w, c, "甲");
        closer.close(w);
        closed = !w.is_open();
      }));
      EXPECT_TRUE(closed);
      EXPECT_EQ(stored(c), before);
      EXPECT_TRUE(ui().messages().empty());
    }
  }
}

TEST_P(RecordWindowTest, WithoutARegisterSheetTheSaveStillCommitsAndCloses) {
  close_sheet();
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    reset(c);
    rt::Value li_row(0L);
    if (!*c.add) host::sqlca.SelectInto(std::string("select max(id) from ") + c.table, {}, {&li_row});
    ui().clear_calls();
    bool closed = false;
    ASSERT_TRUE(with_record_window(c.window, "A", li_row, [&](rt::Window& w) {
      enter(w, c, "甲");
      save(w);
      closed = !w.is_open();
    }));
    EXPECT_TRUE(closed);
    EXPECT_EQ(stored(c), std::vector<std::string>{"A|甲"});
    EXPECT_TRUE(ui().messages().empty());
  }
}

TEST_P(RecordWindowTest, ARecordIdAboveZeroEditsAnyOtherOpensANewRecordOfTheAsset) {
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    SCOPED_TRACE(c.window);
    reset(c);
    const long id = seed_record(c.table, "A", c.typed, "旧");
    for (const rt::Value& li_row : {rt::Value(0L), rt::Value(-3L), rt::Value()}) {
      SCOPED_TRACE(li_row.is_null() ? "null" : li_row.to_text());
      ASSERT_TRUE(with_record_window(c.window, "A", li_row, [&](rt::Window& w) {
        auto& form = w.get<rt::DataWindow>("dw_1");
        ASSERT_EQ(form.RowCount(), 1);
        EXPECT_EQ(form.GetItemStatus(1, 0), rt::DwItemStatus::NewModified);
        EXPECT_EQ(form.GetItemString(1, "num"), rt::Value("A"));
        EXPECT_EQ(w.get<rt::DataWindow>("dw_info").GetItemString(1, "p_name"), rt::Value("资产A"));
      }));
    }
    ASSERT_TRUE(with_record_window(c.window, "A", rt::Value(id), [&](rt::Window& w) {
      auto& form = w.get<rt::DataWindow>("dw_1");
      ASSERT_EQ(form.RowCount(), 1);
      EXPECT_EQ(form.GetItemNumber(1, "id"), rt::Value(id));
      EXPECT_EQ(form.GetItemString(1, c.typed), rt::Value("旧"));
      EXPECT_EQ(w.get<rt::DataWindow>("dw_info").GetItemString(1, "p_id"), rt::Value("A"));
    }));
  }
}

TEST_P(RecordWindowTest, AThemeColourRepaintsOnlyTheHeader) {
  for (const RecordCase& c : record_cases()) {
    SCOPED_TRACE(c.window);
    reset(c);
    ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
      w.TriggerEvent("ue_color_change", {rt::Value(255L)});
      if (*c.form) {
        EXPECT_EQ(w.get<rt::DataWindow>("dw_info").get_attribute("datawindow", "color"), "255");
        EXPECT_NE(w.get<rt::DataWindow>("dw_1").get_attribute("datawindow", "color"), "255");
      } else {
        EXPECT_EQ(w.get<rt::StaticText>("st_1").BackColor.get(), 255);
      }
    }));
  }
}

// The header shows the asset and takes no input; the entry form's right
// button offers nothing.
TEST_P(RecordWindowTest, TheHeaderTakesNoInputAndTheFormsRightButtonDoesNothing) {
  for (const RecordCase& c : record_cases()) {
    if (!*c.form) continue;
    SCOPED_TRACE(c.window);
    reset(c);
    ASSERT_TRUE(open_new(c, [&](rt::Window& w) {
      auto& header = w.get<rt::DataWindow>("dw_info");
      for (int col = 1; col <= header.column_count(); ++col) EXPECT_FALSE(header.can_edit(1, col)) << col;
      ui().clear_calls();
      w.get<rt::DataWindow>("dw_1").user_rbuttondown(1, c.typed);
      EXPECT_TRUE(ui().calls("PopMenu").empty());
    }));
  }
}

// Date columns change only through the date picker.
TEST_P(RecordWindowTest, DateColumnsChangeOnlyThroughThePicker) {
  struct DateCase {
    const char* window;
    const char* add;  // page.button
    const char* column;
  };
  const DateCase dates[] = {
      {"w_product_fixed_files_add", "doc.cb_1", "filedate"},
      {"w_product_fixed_change_add", "change.cb_4", "mdate"},
      {"w_product_fixed_repair_add", "repair.cb_7", "mdate"},
      {"w_product_fixed_repair_add", "repair.cb_7", "devdate"},
      {"w_product_fixed_borrow_add", "borrow.cb_10", "borrowdate"},
      {"w_product_fixed_borrow_add", "borrow.cb_10", "rebackdate"},
  };
  clear_tables();
  seed_asset("A");
  sheet().wf_setvalue("A");
  for (const DateCase& d : dates) {
    SCOPED_TRACE(std::string(d.window) + "." + d.column);
    std::vector<std::string> picker_opened_with;
    std::string answer;
    ui().drive("w_calendar", [&](rt::Window& cal) {
      picker_opened_with.push_back(rt::message().StringParm);
      rt::CloseWithReturn(cal, answer);
    });
    ASSERT_TRUE(with_window(d.window, [&](rt::Window& w) {
      auto& form = w.get<rt::DataWindow>("dw_1");
      EXPECT_FALSE(form.can_edit(1, d.column));
      EXPECT_EQ(form.GetItemString(1, d.column), rt::Value(kToday));

      answer = "2024-06-01";
      form.user_clicked(1, d.column);
      EXPECT_EQ(form.GetItemString(1, d.column), rt::Value("2024-06-01"));

      answer = "";  // cancelled
      form.user_clicked(1, d.column);
      EXPECT_EQ(form.GetItemString(1, d.column), rt::Value("2024-06-01"));

      form.SetItem(1, d.column, rt::Value("2024-13-01"));
      ui().clear_calls();
      form.user_clicked(1, d.column);
      EXPECT_EQ(last_message(), "【2024-13-01】不是合法的日期");
      EXPECT_EQ(form.GetItemString(1, d.column), rt::Value("2024-13-01"));

      form.SetItem(1, d.column, rt::Value(""));
      form.user_clicked(1, d.column);
      EXPECT_EQ(last_message(), "【】不是合法的日期");

      answer = "2024-07-02";
      form.SetItem(1, d.column, rt::Value());
      form.user_clicked(1, d.column);  // a null date opens the picker on no date
      EXPECT_EQ(form.GetItemString(1, d.column), rt::Value("2024-07-02"));
    }, [&] { pane().get<host::uo_xpbutton>(d.add).click(); }));
    EXPECT_EQ(picker_opened_with, (std::vector<std::string>{kToday, "2024-06-01", ""}));
  }
}

}  // namespace
}  // namespace subrecords_test
