// The QR label's text and bitmap file (see qr_label.h).
#include "register/qr_label.h"

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/services/file_names.h"

namespace asset_register {

namespace {

struct LabelLine {
  const char* label;
  const char* column;
};

// The lines after the asset number, in the order the code carries them.
constexpr LabelLine kFurtherLines[] = {
    {"资产名称:", "p_name"},       {"保管部门:", "p_savedepartment"}, {"保管人:", "p_saveperson"},
    {"使用人:", "p_useperson"},    {"启用日期:", "p_usedate"},        {"品牌:", "p_brand"},
    {"序列号:", "p_sn"},           {"类别:", "p_sort"},               {"产地:", "p_supplier"},
    {"存放地点:", "p_address"},
};

// A value that f_isnull judges null becomes empty text, so a null further field drops its whole
// line.
std::string text_of(const rt::Value& v) { return host::f_isnull(v) ? std::string() : v.to_text(); }

}  // namespace

std::string qr_label_text(const rt::DataView& list, long row) {
  // The number line is always written, even when the number is null and only the label remains.
  std::string text = "资产编号:" + text_of(list.GetItemString(row, "p_id"));
  for (const LabelLine& line : kFurtherLines) {
    const std::string value = text_of(list.GetItemString(row, line.column));
    // The line feed goes before each added line, so none leads or trails: number 7 and name "Desk"
    // give "资产编号:7\n资产名称:Desk".
    if (!value.empty()) text += "\n" + std::string(line.label) + value;
  }
  return text;
}

// gs_path is joined with no separator, so it must end with one for "photo" to lie inside it.
std::string qr_bitmap_folder() { return host::gs_path + "photo"; }

std::string qr_bitmap_path(std::string_view asset_number) {
  // The number passes through asset_file_name before it becomes part of the path.
  return qr_bitmap_folder() + "/" + host::asset_file_name(std::string(asset_number)) + ".bmp";
}

}  // namespace asset_register
