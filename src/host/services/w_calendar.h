// The date picker `w_calendar`: a modal window that the date fields of the
// forms open with OpenWithParm and their current date text.
//
// It shows one month: a year and a month drop-down, arrows to the previous
// and next month, the weekday names (Sunday first) and a grid of 42 day
// buttons, of which those of the month's days are visible. It starts on the
// date it was given, or on today (f_getdate) when it was given no valid date
// (null, empty or not a date). Clicking a day answers that day at once;
// "确定" (Enter) answers the date chosen, "今天" answers today, and "取消"
// (Esc) or the title bar answers "". An answer is always "YYYY-MM-DD".
#pragma once

#include <string>

#include "runtime/builtins/builtins.h"
#include "runtime/core/controls.h"
#include "runtime/core/window.h"

namespace host {

class w_calendar : public rt::Window {
 public:
  static constexpr int kFirstYear = 1900;
  static constexpr int kLastYear = 2100;
  static constexpr int kDayButtons = 42;

  w_calendar();

  rt::DropDownListBox* ddlb_year = nullptr;
  rt::DropDownListBox* ddlb_month = nullptr;
  rt::CommandButton* cb_prev = nullptr;
  rt::CommandButton* cb_next = nullptr;
  rt::StaticText* st_weekday[7] = {};
  rt::CommandButton* cb_day[kDayButtons] = {};  // cb_d1 .. cb_d42, row by row
  rt::CommandButton* cb_today = nullptr;
  rt::CommandButton* cb_ok = nullptr;
  rt::CommandButton* cb_cancel = nullptr;

  // The date chosen so far (the one "确定" answers).
  const rt::Date& selected() const { return selected_; }
  // Shows the month of (year, month), keeping the chosen day where the month
  // has it (the 31st becomes the month's last day).
  void wf_show_month(int year, int month);
  // The visible button of that day of the shown month, or null.
  rt::CommandButton* day_button(int day) const;

  // Helpers of the month grid, for the picker and its tests.
  static int days_in_month(int year, int month);
  // 0 = Sunday .. 6 = Saturday.
  static int weekday(int year, int month, int day);

 private:
  void on_open();
  void refresh();
  void choose_day(int button_index);

  rt::Date selected_;
  int first_cell_ = 0;  // index of the button holding day 1
};

}  // namespace host
