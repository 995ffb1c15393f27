// The spreadsheet export service: a grid's rows as an Excel 97-2003 file.
//
// The sheet shows what the grid shows (read through GridSnapshot): its
// visible columns in the order they stand on screen, pictures left out, each
// headed by its header label (a closing colon dropped; the column's name when
// it has none), and every row of the primary buffer as it is now, pending
// edits included. Cells are written as stored, numbers as numbers, except
// that a column with a code table writes the text it shows. A wait window of
// the class named by of_settipswindow is shown while the file is written.
#pragma once

#include <string>

#include "host/spreadsheet/xls_writer.h"

namespace rt {
class DataView;
}

namespace host {

class n_cst_dw2excel {
 public:
  // Names the wait window's class and the text it shows ("" shows none).
  void of_settipswindow(const std::string& window_class, const std::string& text = {});

  // Writes the grid to `path`: 1, or -1 after telling the user why not (an
  // older file of that name is then left as it was).
  long of_dw2excel(rt::DataView& dw, const std::string& path);

  // The table that of_dw2excel writes.
  static SheetTable grid_table(const rt::DataView& dw);

 private:
  std::string tips_window_;
  std::string tips_text_;
};

}  // namespace host
