// The sub-record pane (see uo_fixedinfo.h).
#include "subrecords/uo_fixedinfo.h"

namespace subrecords {

namespace {

host::uo_xpbutton* button(rt::UserObject& page, const char* name, const char* text) {
  return page.add_control<host::uo_xpbutton>(name, text);
}

}  // namespace

uo_fixedinfo::uo_fixedinfo() {
  set_class_name("uo_fixedinfo");
  ul_newcolor = 51662948;

  append = add_page("append", "附件");
  cb_add = button(*append, "cb_add", "新增");
  cb_edit = button(*append, "cb_edit", "修改");
  cb_delete = button(*append, "cb_delete", "删除");
  dw_1 = append->add_control<host::u_dw1>("dw_1", "d_product_fixed_append");

  doc = add_page("doc", "文档");
  cb_1 = button(*doc, "cb_1", "新增");
  cb_2 = button(*doc, "cb_2", "修改");
  cb_3 = button(*doc, "cb_3", "删除");
  dw_2 = doc->add_control<host::u_dw1>("dw_2", "d_product_fixed_files");

  change = add_page("change", "变更");
  cb_4 = button(*change, "cb_4", "新增");
  cb_5 = button(*change, "cb_5", "修改");
  cb_6 = button(*change, "cb_6", "删除");
  dw_3 = change->add_control<host::u_dw1>("dw_3", "d_product_fixed_change");

  repair = add_page("repair", "维修");
  cb_7 = button(*repair, "cb_7", "新增");
  cb_8 = button(*repair, "cb_8", "修改");
  cb_9 = button(*repair, "cb_9", "删除");
  dw_4 = repair->add_control<host::u_dw1>("dw_4", "d_product_fixed_repair");

  borrow = add_page("borrow", "借用");
  cb_10 = button(*borrow, "cb_10", "新增");
  cb_11 = button(*borrow, "cb_11", "修改");
  cb_12 = button(*borrow, "cb_12", "删除");
  cb_13 = button(*borrow, "cb_13", "归还");
  dw_5 = borrow->add_control<host::u_dw1>("dw_5", "d_product_fixed_borrow");

  on("constructor", [this] { of_setnewstyle(true); });
}

}  // namespace subrecords
