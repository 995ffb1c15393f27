// The date picker: one month of day buttons and the answer on close.
#include "host/services/w_calendar.h"

#include <algorithm>

#include "host/frame/functions.h"
#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"

namespace host {

namespace {

constexpr const char* kWeekdays[7] = {"日", "一", "二", "三", "四", "五", "六"};

constexpr long kMargin = 40;
constexpr long kCellWidth = 130;
constexpr long kCellHeight = 90;
constexpr long kCellGap = 10;
constexpr long kGridTop = 240;

rt::Date today() {
  const std::string text = f_getdate();
  return rt::IsDate(text) ? rt::Date(text) : rt::Date(2000, 1, 1);
}

}  // namespace

// Button i of the day grid sits in column i % 7 and row i / 7 of the window; the window is 7 × 130
// + 6 × 10 = 970 plus two 40 margins = 1050 wide, and 240 + 6 × 100 + 200 = 1040 high.
w_calendar::w_calendar() {
  set_class_name("w_calendar");
  Kind = rt::WindowType::Response;
  Title = "选择日期";
  const long grid_width = 7 * kCellWidth + 6 * kCellGap;
  Width = grid_width + 2 * kMargin;
  Height = kGridTop + 6 * (kCellHeight + kCellGap) + 200;

  cb_prev = add_control<rt::CommandButton>("cb_prev");
  cb_prev->Text = "<";
  cb_prev->Move(kMargin, 40);
  cb_prev->Resize(kCellWidth, kCellHeight);

  ddlb_year = add_control<rt::DropDownListBox>("ddlb_year");
  ddlb_year->Move(kMargin + kCellWidth + kCellGap, 40);
  ddlb_year->Resize(2 * kCellWidth + kCellGap + 60, kCellHeight);
  ddlb_year->DropHeight = 800;
  // Item i of these 201 holds year 1900 + i, but refresh may append a year outside that range, so
  // the year handler reads the item text, not the index.
  for (int y = kFirstYear; y <= kLastYear; ++y) ddlb_year->AddItem(std::to_string(y) + "年");

  ddlb_month = add_control<rt::DropDownListBox>("ddlb_month");
  ddlb_month->Move(kMargin + 3 * (kCellWidth + kCellGap) + 60, 40);
  // As wide as the room up to the next-month button: "12月" beside the arrow.
  ddlb_month->Resize(3 * kCellWidth + 2 * kCellGap - 60, kCellHeight);
  ddlb_month->DropHeight = 800;
  // Item n is month n: the month handler takes the item index as the month, and refresh selects by
  // the month number.
  for (int m = 1; m <= 12; ++m) ddlb_month->AddItem(std::to_string(m) + "月");

  cb_next = add_control<rt::CommandButton>("cb_next");
  cb_next->Text = ">";
  cb_next->Move(kMargin + 6 * (kCellWidth + kCellGap), 40);
  cb_next->Resize(kCellWidth, kCellHeight);

  for (int i = 0; i < 7; ++i) {
    st_weekday[i] = add_control<rt::StaticText>("st_w" + std::to_string(i));
    st_weekday[i]->Text = kWeekdays[i];
    st_weekday[i]->Move(kMargin + i * (kCellWidth + kCellGap), 160);
    st_weekday[i]->Resize(kCellWidth, 60);
    if (i == 0 || i == 6) st_weekday[i]->TextColor = 255;  // weekends in red
  }
  // Six rows of seven are enough even for a 31-day month whose first falls on Saturday (6 + 31 =
  // 37 cells); every button starts hidden until refresh shows the month's days.
  for (int i = 0; i < kDayButtons; ++i) {
    cb_day[i] = add_control<rt::CommandButton>("cb_d" + std::to_string(i + 1));
    cb_day[i]->Move(kMargin + (i % 7) * (kCellWidth + kCellGap), kGridTop + (i / 7) * (kCellHeight + kCellGap));
    cb_day[i]->Resize(kCellWidth, kCellHeight);
    cb_day[i]->Visible = false;
    // The lambda keeps the button index, not a day; choose_day maps it to a day through
    // first_cell_ of the month shown at the time of the click.
    cb_day[i]->on("clicked", [this, i] { choose_day(i); });
  }

  // The answer buttons sit 20 below the sixth row (240 + 600 + 20 = 860) and share the grid width:
  // (970 − 20) / 3 = 316 each.
  const long bottom = kGridTop + 6 * (kCellHeight + kCellGap) + 20;
  const long button_width = (grid_width - 2 * kCellGap) / 3;
  cb_today = add_control<rt::CommandButton>("cb_today");
  cb_today->Text = "今天(&T)";
  cb_ok = add_control<rt::CommandButton>("cb_ok");
  cb_ok->Text = "确定(&O)";
  cb_ok->Default = true;
  cb_cancel = add_control<rt::CommandButton>("cb_cancel");
  cb_cancel->Text = "取消(&C)";
  cb_cancel->Cancel = true;
  long x = kMargin;
  for (rt::CommandButton* b : {cb_today, cb_ok, cb_cancel}) {
    b->Move(x, bottom);
    b->Resize(button_width, kCellHeight);
    x += button_width + kCellGap;
  }

  on("open", [this] { on_open(); });
  cb_prev->on("clicked", [this] {
    // January steps back to December of the year before; wf_show_month ignores a year below 1000,
    // so the arrow does nothing there.
    wf_show_month(selected_.month == 1 ? selected_.year - 1 : selected_.year,
                  selected_.month == 1 ? 12 : selected_.month - 1);
  });
  cb_next->on("clicked", [this] {
    wf_show_month(selected_.month == 12 ? selected_.year + 1 : selected_.year,
                  selected_.month == 12 ? 1 : selected_.month + 1);
  });
  ddlb_year->on("selectionchanged", [this](const rt::EventArgs& a) {
    // Items read "2024年"; a year added for a far date stands at the end.
    const std::string item = ddlb_year->ItemText(static_cast<int>(a.long_at(0)));
    // Only the leading digits are read, so "2024年" gives 2024.
    wf_show_month(static_cast<int>(rt::Long(item.substr(0, item.find_first_not_of("0123456789")))),
                  selected_.month);
  });
  ddlb_month->on("selectionchanged", [this](const rt::EventArgs& a) {
    wf_show_month(selected_.year, static_cast<int>(a.long_at(0)));
  });
  // Each answer closes the window at once with the date as text; cancel answers the empty string.
  cb_today->on("clicked", [this] { rt::CloseWithReturn(*this, rt::String(today())); });
  cb_ok->on("clicked", [this] { rt::CloseWithReturn(*this, rt::String(selected_)); });
  cb_cancel->on("clicked", [this] { rt::CloseWithReturn(*this, std::string()); });
}

int w_calendar::days_in_month(int year, int month) { return rt::days_in_month(year, month); }

int w_calendar::weekday(int year, int month, int day) {
  // Sakamoto's method on the proleptic Gregorian calendar.
  static constexpr int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  if (month < 3) year -= 1;
  // January and February count as months of the year before, so a leap day is added only from
  // March. Example 2024-01-01: year 2023, 2023 + 505 − 20 + 5 + 0 + 1 = 2514, and 2514 % 7 = 1, a
  // Monday.
  return (year + year / 4 - year / 100 + year / 400 + kOffsets[month - 1] + day) % 7;
}

void w_calendar::on_open() {
  const std::string parm = rt::message().StringParm;
  // A parm that is not a date, the empty text included, starts the picker on today.
  selected_ = rt::IsDate(parm) ? rt::Date(parm) : today();
  refresh();
}

void w_calendar::wf_show_month(int year, int month) {
  if (month < 1 || month > 12 || year < 1000 || year > 9999) return;
  // Keeps the day where the new month has it: 31 January moved to February 2024 becomes the 29th.
  const int day = std::min(selected_.day, days_in_month(year, month));
  selected_ = rt::Date(year, month, day);
  refresh();
}

void w_calendar::refresh() {
  // A year outside the list's range is added at its end, so it can be shown.
  const std::string year_item = std::to_string(selected_.year) + "年";
  // SelectItem answering 0 means the year is not listed; it is then appended and selected by the
  // index AddItem answers.
  if (ddlb_year->SelectItem(year_item, 1) == 0) ddlb_year->SelectItem(ddlb_year->AddItem(year_item));
  ddlb_month->SelectItem(selected_.month);

  // Day d then sits on button first_cell_ + d − 1: January 2024 starts on a Monday, so day 31 is
  // button 31, in row 4, column 3.
  first_cell_ = weekday(selected_.year, selected_.month, 1);
  const int days = days_in_month(selected_.year, selected_.month);
  for (int i = 0; i < kDayButtons; ++i) {
    const int day = i - first_cell_ + 1;
    rt::CommandButton* b = cb_day[i];
    const bool in_month = day >= 1 && day <= days;
    b->Visible = in_month;
    b->Text = in_month ? std::to_string(day) : std::string();
    // Buttons are reused across months, so every one is set back to normal weight except the
    // chosen day's.
    b->Weight = in_month && day == selected_.day ? 700 : 400;
    b->TextColor = (i % 7 == 0 || i % 7 == 6) ? 255 : rt::colour::WindowText;
  }
  Title = "选择日期 " + rt::String(selected_);
}

rt::CommandButton* w_calendar::day_button(int day) const {
  if (day < 1 || day > days_in_month(selected_.year, selected_.month)) return nullptr;
  return cb_day[first_cell_ + day - 1];
}

void w_calendar::choose_day(int button_index) {
  const int day = button_index - first_cell_ + 1;
  // A click on a button before or after the month's days changes nothing.
  if (day < 1 || day > days_in_month(selected_.year, selected_.month)) return;
  selected_ = rt::Date(selected_.year, selected_.month, day);
  rt::CloseWithReturn(*this, rt::String(selected_));
}

}  // namespace host
