// The spreadsheet import service: a grid takes the rows of an .xls file.
//
// The user chooses the file; its first row names the columns. For the kind
// "sort" (the category grid) the headers "类别名称", "上级类别" and "排序码"
// fill `lvname`, `lvprt` and `sort`: the name and the parent are required in
// every row, the names unique within the file, and an empty order code is
// taken as none, as the grid itself keeps it. For any other kind the grid's
// own header labels name its columns (the layout object `<column>_t`, a
// closing colon ignored), as n_cst_dw2excel writes them. Other spreadsheet
// columns are ignored and blank rows skipped.
//
// Every row is checked before the grid changes: when any cell is refused the
// user gets one message listing the rows and reasons, and the grid keeps what
// it held. Otherwise the grid's rows are replaced by the imported ones, as
// new rows waiting for the grid's save. A cancelled dialog, an unreadable
// file or a sheet without data rows leave the grid as it was.
#pragma once

#include <string>

namespace rt {
class DataView;
}

namespace host {

class n_cst_import_xls {
 public:
  // Asks for the file, then as import_file. The number of rows imported; 0
  // when the user cancelled or the sheet has no data rows, -1 when the file
  // or a row was refused (the user has been told why).
  long uf_import(rt::DataView& dw, const std::string& kind);

  // The import of a chosen file, without the dialog.
  long import_file(rt::DataView& dw, const std::string& kind, const std::string& path);

  // The most refused rows one message lists.
  static constexpr size_t kReportLines = 20;
};

}  // namespace host
