// The fixture of the asset card's tests: the module's database and scripted
// Ui (fa_test::ModuleTest), the card's windows registered, a fixed clock, and
// helpers to seed assets, open the card as the sheets do, type into its form
// as a user does, and read what is committed through a connection of its own.
//
// The card is modal, so a test acts inside its driver: with_card(parm, fn)
// opens the card and runs fn on it as the user would; then the card closes.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "card/card.h"
#include "card/w_product_fixedadd.h"
#include "card/w_product_fixedid_modi.h"
#include "host/frame/class_registry.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/u_sheet_ancestor_toolbar_onedw.h"
#include "host/frame/w_main.h"
#include "register/asset_list_commands.h"
#include "runtime/core/window.h"
#include "shared/str_product.h"
#include "support/module_fixture.h"

namespace card_test {

using card::w_product_fixedadd;
using card::w_product_fixedid_modi;

inline constexpr const char* kToday = "2024-05-06";
inline constexpr const char* kRegisterKey = "固定资产管理";

// A stand-in of the register sheet: the list `dw_1` on d_product_fixed in
// `sort` order, and a query button that counts its clicks.
class w_test_register : public host::u_sheet_ancestor_toolbar_onedw {
 public:
  inline static const std::string kOrdered = dataviews::d_product_fixed().select + " order by sort, p_id";

  w_test_register() {
    set_class_name("w_test_register");
    Tag = kRegisterKey;
    dw_1->DataObject = "d_product_fixed";
    cb_1->on("clicked", [this] { ++queries; });
  }
  long query() {
    dw_1->SetTransObject(host::sqlca);
    dw_1->SetSQLSelect(kOrdered);
    return dw_1->Retrieve();
  }
  int queries = 0;
};

class CardTest : public fa_test::ModuleTest {
 protected:
  void SetUp() override {
    ModuleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    card::register_windows();
    host::set_clock(kToday);
  }

  // Seeding, committed. ---------------------------------------------------------------------
  // An asset with the columns given; p_name "资产" unless given.
  void seed_asset(const std::string& id, std::vector<std::pair<std::string, rt::Value>> columns = {}) {
    std::string names = "p_id", marks = "?";
    std::vector<rt::Value> values{id};
    bool named = false;
    for (auto& [column, value] : columns) {
      names += ", " + column;
      marks += ", ?";
      values.push_back(value);
      named = named || column == "p_name";
    }
    if (!named) {
      names += ", p_name";
      marks += ", ?";
      values.emplace_back("资产");
    }
    exec("insert into Product_fixed (" + names + ") values (" + marks + ")", values);
  }

  // The card. ---------------------------------------------------------------------------------
  void with_card(const fa::str_product& parm, const std::function<void(w_product_fixedadd&)>& fn) {
    bool ran = false;
    ui().drive("w_product_fixedadd", [&](rt::Window& w) {
      ran = true;
      fn(dynamic_cast<w_product_fixedadd&>(w));
    });
    host::open_window_by_name("w_product_fixedadd", rt::Parm(parm));
    EXPECT_TRUE(ran) << "the card did not open";
  }
  void with_new_card(const rt::Value& category, const std::function<void(w_product_fixedadd&)>& fn) {
    with_card(fa::str_product{"new", "", rt::Value(), category}, fn);
  }
  void with_edit_card(const std::string& number, const std::function<void(w_product_fixedadd&)>& fn) {
    with_card(fa::str_product{number, "", rt::Value(), rt::Value()}, fn);
  }

  // The user types `text` into a field of the form and leaves it.
  static int type(w_product_fixedadd& card, const char* column, const std::string& text) {
    if (card.dw_1->user_set_cell(1, column) != 1 || card.dw_1->user_edit(text) != 1) return -1;
    return card.dw_1->user_accept();
  }
  // A new asset with a number and a name typed in.
  static void fill(w_product_fixedadd& card, const std::string& number, const std::string& name = "笔记本电脑") {
    type(card, "p_id", number);
    type(card, "p_name", name);
  }

  static std::string item(const w_product_fixedadd& card, const char* column) {
    const rt::Value v = card.dw_1->GetItem(1, column);
    return v.is_null() ? "∅" : v.to_text();
  }
  // The file the form's picture shows; "" for none.
  static std::string picture(const w_product_fixedadd& card) {
    const std::string file = card.dw_1->Describe("p_1.filename");
    return file == "?" ? "" : file;
  }

  // What is committed, read through a connection of its own: one line per
  // row, cells joined by "|", null shown as "∅".
  std::vector<std::string> committed(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    std::vector<std::string> out;
    auto other = database().connect();
    if (!other) return {"<no connection>"};
    auto cursor = other->Query(sql, params);
    while (cursor && cursor->next()) {
      std::string line;
      for (int c = 0; c < cursor->column_count(); ++c)
        line += (c ? "|" : "") + (cursor->is_null(c) ? std::string("∅") : cursor->get_text(c));
      out.push_back(std::move(line));
    }
    other->Rollback();
    return out;
  }
  long committed_count(const std::string& sql, const std::vector<rt::Value>& params = {}) {
    auto other = database().connect();
    if (!other) return -1;
    const long n = count(*other, sql, params);
    other->Rollback();
    return n;
  }

  // Another user, on a connection of their own, deletes the asset or gives
  // it another number with the program's own statements, in their order (the
  // asset's row first), and leaves the transaction open for the caller.
  std::unique_ptr<rt::Transaction> other_user_deletes(const std::string& number) {
    auto other = database().connect();
    EXPECT_TRUE(other);
    if (!other) return other;
    for (const asset_register::CascadeStep& step : asset_register::delete_cascade()) {
      EXPECT_EQ(other->Execute(step.sql, {number}), 0) << step.sql << ": " << other->SQLErrText;
    }
    return other;
  }
  std::unique_ptr<rt::Transaction> other_user_renumbers(const std::string& from, const std::string& to) {
    auto other = database().connect();
    EXPECT_TRUE(other);
    if (!other) return other;
    for (const card::RenumberStep& step : card::renumber_plan()) {
      EXPECT_EQ(other->Execute(step.sql, {to, from}), 0) << step.sql << ": " << other->SQLErrText;
    }
    return other;
  }

  // The register sheet, open in the main window under its key, its list read.
  w_test_register* open_register() {
    auto* sheet = host::open_main_window()->open_sheet<w_test_register>(kRegisterKey, kRegisterKey);
    if (sheet != nullptr) sheet->query();
    return sheet;
  }

  // Files. ------------------------------------------------------------------------------------------
  // A JPEG-looking file of `size` bytes (the JPEG start marker, then filler).
  std::string jpeg_file(const std::string& name, size_t size, char fill = 'j') {
    std::string bytes(size, fill);
    const char marker[] = {'\xFF', '\xD8', '\xFF', '\xE0'};
    for (size_t i = 0; i < sizeof marker && i < size; ++i) bytes[i] = marker[i];
    return file(name, bytes);
  }
  std::string file(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = data_folder() / "chosen" / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The file dialog answers `path`.
  void choose(const std::string& path) {
    ui().answer_file({1, path, std::filesystem::path(path).filename().string()});
  }
};

}  // namespace card_test
