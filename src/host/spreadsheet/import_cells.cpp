// Spreadsheet cells checked and converted for the import services.
#include "host/spreadsheet/import_cells.h"

#include <optional>

#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"
#include "runtime/values/decimal.h"

namespace host::import {

namespace {

using rt::dw::trim;

// The cell as the text the user sees in it.
std::string cell_text(const rt::Value& cell) {
  // A decimal is normalized first, so it shows as "12" or "12.5" rather than with trailing zeros.
  if (cell.is_decimal()) return cell.decimal().normalized().to_string();
  // A blob has no text; callers test is_blob separately so it is not taken for an empty cell.
  if (cell.is_blob()) return {};
  return std::string(trim(cell.to_text()));
}

std::string quoted(const std::string& header) { return "【" + header + "】"; }

std::optional<rt::Decimal> number_of(const rt::Value& cell) {
  if (cell.is_long()) return rt::Decimal(static_cast<long long>(cell.long_value()));
  if (cell.is_decimal()) return cell.decimal();
  // Text is trimmed before parsing, so " 12 " reads as 12; text that is not a number gives
  // nullopt.
  if (cell.is_text()) return rt::Decimal::parse(trim(cell.text()));
  return std::nullopt;
}

// "12:30" or "12:30:45", as a spreadsheet writes the time after a date.
bool is_time_of_day(std::string_view s) {
  // Only "hh:mm" (5 chars, colon at 2) or "hh:mm:ss" (8 chars, colons at 2 and 5) pass; digit
  // ranges are not checked.
  if (s.size() != 5 && s.size() != 8) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    const bool colon = i == 2 || i == 5;
    if (colon ? s[i] != ':' : (s[i] < '0' || s[i] > '9')) return false;
  }
  return true;
}

}  // namespace

bool convert_cell(const rt::Value& cell, const CellRule& rule, rt::Value& out, std::string& reason) {
  out = rt::Value();
  const std::string text = cell_text(cell);
  // Null, or text blank after trimming, counts as empty; a blob never does, so it reaches the
  // refusal below.
  if (cell.is_null() || (text.empty() && !cell.is_blob())) {
    if (rule.required) {
      reason = quoted(rule.header) + "为空";
      return false;
    }
    return true;
  }
  if (cell.is_blob()) {
    reason = quoted(rule.header) + "的内容无法识别";
    return false;
  }
  switch (rule.kind) {
    case CellKind::Text:
      // The limit counts bytes through rt::Len, not characters; max_bytes 0 means no limit.
      if (rule.max_bytes > 0 && rt::Len(text) > rule.max_bytes) {
        reason = quoted(rule.header) + "超过" + std::to_string(rule.max_bytes) + "个字节";
        return false;
      }
      out = rt::Value(text);
      return true;
    case CellKind::Whole: {
      const auto n = number_of(cell);
      // Accepted only when the normalized value has no fraction and survives a round trip through
      // long: "12.0" passes, "12.5" fails on its scale, and a value out of long's range fails the
      // comparison.
      if (!n || n->normalized().scale() != 0 || n->normalized() != rt::Decimal(n->to_long())) {
        reason = quoted(rule.header) + "不是整数（" + text + "）";
        return false;
      }
      out = rt::Value(static_cast<long long>(n->to_long()));
      return true;
    }
    case CellKind::Number: {
      const auto n = number_of(cell);
      if (!n) {
        reason = quoted(rule.header) + "不是数字（" + text + "）";
        return false;
      }
      out = rt::Value(*n);
      return true;
    }
    case CellKind::Date: {
      std::string_view date = text;
      // Text after the first blank must be a time of day, which is then dropped; anything else
      // empties the date so IsDate refuses it.
      if (const size_t blank = date.find(' '); blank != std::string_view::npos) {
        if (!is_time_of_day(trim(date.substr(blank)))) date = {};
        else date = date.substr(0, blank);
      }
      // Only text cells can be dates; a spreadsheet's numeric date cell is refused here.
      if (!cell.is_text() || !rt::IsDate(date)) {
        reason = quoted(rule.header) + "不是有效的日期（" + text + "）";
        return false;
      }
      out = rt::Value(rt::String(rt::Date(date)));
      return true;
    }
  }
  return true;
}

std::string normalize_header(std::string_view header) {
  std::string_view s = trim(header);
  // The full-width colon is tried before the ASCII one and only one colon is removed, with blanks
  // trimmed again after it.
  for (std::string_view colon : {std::string_view("："), std::string_view(":")}) {
    if (s.size() >= colon.size() && s.substr(s.size() - colon.size()) == colon) {
      s.remove_suffix(colon.size());
      s = trim(s);
      break;
    }
  }
  return std::string(s);
}

std::optional<size_t> find_header(const std::vector<std::string>& headers, std::string_view name) {
  for (size_t i = 0; i < headers.size(); ++i)
    if (normalize_header(headers[i]) == name) return i;
  return std::nullopt;
}

bool is_blank_row(const std::vector<rt::Value>& row) {
  for (const rt::Value& v : row)
    if (!v.is_null() && (v.is_blob() || !cell_text(v).empty())) return false;
  return true;
}

std::string problem(long sheet_row, const std::string& reason) {
  return "第" + std::to_string(sheet_row) + "行：" + reason;
}

// With 25 problems and max_lines 20, twenty lines are joined by newlines and a last line says 5
// more were left out.
std::string report_lines(const std::vector<std::string>& problems, size_t max_lines) {
  std::string out;
  for (size_t i = 0; i < problems.size() && i < max_lines; ++i) {
    if (!out.empty()) out += "\n";
    out += problems[i];
  }
  if (problems.size() > max_lines) {
    out += "\n……另有" + std::to_string(problems.size() - max_lines) + "处错误未列出";
  }
  return out;
}

}  // namespace host::import
