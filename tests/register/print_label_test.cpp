// The QR label of the list's current asset: the code carries the list row's
// fields as GBK bytes, read back by an independent decoder from the bitmap in
// the data folder's "photo" folder, and the label goes to the print preview.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/frame/globals.h"
#include "host/services/externals.h"
#include "host/services/gnv_vrkri_manager.h"
#include "runtime/core/external_functions.h"
#include "runtime/dataview/datastore.h"
#include "support/print_sheet.h"
#include "support/qr_bitmap.h"

namespace {

namespace fs = std::filesystem;
using fa_test::Previewed;

class PrintLabel : public fa_test::PrintTest {
 protected:
  fs::path photo_folder() const { return data_folder() / "photo"; }
};

TEST_P(PrintLabel, CodeCarriesTheListRowAsGbkBytes) {
  struct Case {
    const char* id;
    std::map<std::string, std::string> columns;
    const char* text;  // what the code must carry, before GBK
    const char* file;  // the bitmap under photo/
  };
  const Case cases[] = {
      {"A1", {}, "资产编号:A1", "A1.bmp"},
      {"ZC-0002",
       {{"p_name", "联想笔记本电脑"}, {"p_savedepartment", "信息中心"}, {"p_saveperson", "王五"},
        {"p_useperson", "李四"}, {"p_usedate", "2024-03-01"}, {"p_brand", "联想"}, {"p_sn", "SN-77"},
        {"p_sort", "办公设备"}, {"p_supplier", "北京"}, {"p_address", "三楼机房"}, {"p_content1", "不入码"}},
       "资产编号:ZC-0002\n资产名称:联想笔记本电脑\n保管部门:信息中心\n保管人:王五\n使用人:李四\n"
       "启用日期:2024-03-01\n品牌:联想\n序列号:SN-77\n类别:办公设备\n产地:北京\n存放地点:三楼机房",
       "ZC-0002.bmp"},
      // Empty fields leave no line; the number keeps its slashes, the file does not.
      {"ZC/2024/003", {{"p_name", ""}, {"p_sn", "S-9"}, {"p_brand", "华为"}, {"p_address", ""}},
       "资产编号:ZC/2024/003\n品牌:华为\n序列号:S-9", "ZC%2F2024%2F003.bmp"},
  };
  ASSERT_FALSE(fs::exists(photo_folder())) << "the first label makes the folder";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    add_asset(c.id, c.columns);
    select_asset(c.id);
    post_and_run("ue_print_label_one");

    const fs::path bitmap = photo_folder() / c.file;
    const auto code = fa_test::decode_qr_file(bitmap);
    ASSERT_TRUE(code.has_value()) << bitmap;
    EXPECT_EQ(*code, fa_test::to_gbk(c.text));
    EXPECT_EQ(sheet().dw_print_label_one->get_attribute("p_1", "filename"), bitmap.string());
    ASSERT_FALSE(previewed_.empty());
    EXPECT_EQ(previewed_.back(), (Previewed{"dw_print_label_one", "d_product_fixed_print_label_one", 1}));
    EXPECT_EQ(sheet().dw_print_label_one->GetItemString(1, "p_id").to_text(), c.id);
  }
  EXPECT_EQ(fa_test::to_gbk("资产编号:A1").size(), 11u);
  EXPECT_EQ(ui().calls("PrintPreview").size(), 3u);
  EXPECT_TRUE(ui().messages().empty());
}

// The label library is handed the text's GBK bytes with their count (a
// Chinese character two), error level 2, mask 0, the smallest version, the
// bitmap's path and scale 3.
TEST_P(PrintLabel, TheLabelLibraryGetsTheGbkByteCountAndTheLabelsSettings) {
  std::vector<std::vector<std::string>> calls;
  rt::register_external(host::kQrLibrary, "Make", [&calls](const std::vector<rt::Value>& args) {
    std::vector<std::string> call;
    const rt::Blob& data = args.at(0).blob();
    call.emplace_back(data.begin(), data.end());
    for (size_t i = 1; i < args.size(); ++i) call.push_back(args[i].to_text());
    calls.push_back(call);
    return rt::Value(0L);
  });
  add_asset("A1");
  add_asset("B/2", {{"p_name", "笔记本"}});
  for (const char* id : {"A1", "B/2"}) {
    select_asset(id);
    post_and_run("ue_print_label_one");
  }
  const std::string b2 = fa_test::to_gbk("资产编号:B/2\n资产名称:笔记本");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (std::vector<std::string>{fa_test::to_gbk("资产编号:A1"), "11", "2", "0", "0",
                                                (photo_folder() / "A1.bmp").string(), "3"}));
  EXPECT_EQ(calls[1], (std::vector<std::string>{b2, std::to_string(b2.size()), "2", "0", "0",
                                                (photo_folder() / "B%2F2.bmp").string(), "3"}));
  EXPECT_EQ(b2.size(), 28u);
}

TEST_P(PrintLabel, CodeCarriesTheListsValuesAndTheLabelTheStoredOnes) {
  add_asset("A7", {{"p_name", "旧名称"}});
  select_asset("A7");
  exec("update Product_fixed set p_name = '新名称' where p_id = 'A7'");

  post_and_run("ue_print_label_one");
  const auto code = fa_test::decode_qr_file(photo_folder() / "A7.bmp");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, fa_test::to_gbk("资产编号:A7\n资产名称:旧名称"));
  EXPECT_EQ(sheet().dw_print_label_one->GetItemString(1, "p_name").to_text(), "新名称");
}

TEST_P(PrintLabel, AnAssetGoneFromTheDatabaseStillGetsItsCodeAndAnEmptyLabel) {
  add_asset("A8", {{"p_name", "已删除"}});
  select_asset("A8");
  exec("delete from Product_fixed where p_id = 'A8'");

  post_and_run("ue_print_label_one");
  const auto code = fa_test::decode_qr_file(photo_folder() / "A8.bmp");
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(*code, fa_test::to_gbk("资产编号:A8\n资产名称:已删除"));
  ASSERT_EQ(previewed_.size(), 1u);
  EXPECT_EQ(previewed_[0].rows, 0);
}

// Both prints refuse alike without a current row, and leave nothing behind.
TEST_P(PrintLabel, WithoutACurrentRowNothingIsWrittenOrPreviewed) {
  add_asset("A1", {{"p_name", "打印机"}});
  for (const char* event : {"ue_print_label_one", "ue_print_one"}) {
    SCOPED_TRACE(event);
    ui().clear_calls();
    ASSERT_EQ(list().RowCount(), 0);  // the list was never queried
    post_and_run(event);
    EXPECT_EQ(ui().messages(), std::vector<std::string>{"请选中要打印的行"});
    EXPECT_EQ(ui().last("MessageBox")->args[0], "警告");
  }
  EXPECT_TRUE(previewed_.empty());
  EXPECT_TRUE(ui().calls("PrintPreview").empty());
  EXPECT_FALSE(fs::exists(photo_folder()));
  EXPECT_EQ(sheet().dw_print_label_one->RowCount(), 0);
  EXPECT_EQ(sheet().dw_print_one->RowCount(), 0);
}

// The saved print layouts: the administrator's for everybody unless
// gs_sharemb says each user's own; both prints apply them anew every time.
TEST_P(PrintLabel, SavedLayoutOfTheAdministratorOrOfTheUser) {
  struct View {
    const char* event;
    const char* definition;
    rt::DataWindow* fa_test::w_print_test_sheet::*control;
  };
  const View views[] = {
      {"ue_print_label_one", "d_product_fixed_print_label_one", &fa_test::w_print_test_sheet::dw_print_label_one},
      {"ue_print_one", "d_product_fixed_print", &fa_test::w_print_test_sheet::dw_print_one},
  };
  // The number's label sits at x 11 in the administrator's layouts, at 22 in u1's.
  for (const View& v : views) {
    for (const auto& [user, x] : {std::pair{"管理员", "11"}, std::pair{"u1", "22"}}) {
      rt::DataStore store(v.definition);
      ASSERT_EQ(store.set_attribute("p_id_t", "x", x), "");
      ASSERT_EQ(host::gnv_vrkri_manager.of_save_customization_user(store, user), 1);
    }
  }
  host::set_current_user(host::NullableText("u1"));
  add_asset("A1");
  select_asset("A1");

  struct Case {
    const char* sharemb;  // null: no value
    const char* x;
  };
  for (const Case c : {Case{"0", "22"}, Case{nullptr, "11"}, Case{"1", "11"}}) {
    SCOPED_TRACE(c.sharemb ? c.sharemb : "no value");
    if (c.sharemb) host::gs_sharemb = c.sharemb;
    else host::gs_sharemb.set_null();
    for (const View& v : views) {
      post_and_run(v.event);
      EXPECT_EQ((sheet().*v.control)->get_attribute("p_id_t", "x"), c.x) << v.definition;
    }
  }
  EXPECT_EQ(previewed_.size(), 6u);
}

FA_INSTANTIATE_ON_ENGINES(PrintLabel);

}  // namespace
