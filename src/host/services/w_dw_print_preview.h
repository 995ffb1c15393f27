// The print preview `w_dw_print_preview`: opened with OpenWithParm and a
// data-view control, it previews, prints or saves that control as a PDF file.
//
// The window works on the caller's control itself, as it stands (rows,
// layout, modifications), never on a copy. While it is open the control is
// in print preview mode ("DataWindow.Print.Preview"); closing gives it back
// the mode it had. The preview opens at once through the Ui and can be shown
// again with "预览"; "打印" sends the control to the printer through the Ui;
// "存为PDF" asks for a file name and has the PDF writer render the control.
// The preview offers printing and the PDF file itself: when the user closes
// it, or saves the PDF file from it, the window closes with it, so the user
// never has a second window to find and close. (A preview that could not be
// shown leaves the window and its buttons.)
// The print is named by the definition's document name or, where it has
// none, by the title of the window that holds the control (the sheet's
// title): the preview's title, the printer's job and the PDF file offered
// carry that name, never the control's; the control's own document name
// comes back on closing.
// Drawing a page is the front end's business: the Qt front end installs the
// PDF writer, tests install one that records.
#pragma once

#include <functional>
#include <string>

#include "runtime/core/controls.h"
#include "runtime/core/window.h"

namespace rt {
class DataView;
}

namespace host {

// Renders a data-view control into a PDF file: 1 written, -1 not.
using PdfWriter = std::function<int(rt::Object& view, const std::string& path)>;
// Installs the writer for the whole program; an empty function removes it.
void set_pdf_writer(PdfWriter writer);

class w_dw_print_preview : public rt::Window {
 public:
  w_dw_print_preview();

  rt::StaticText* st_info = nullptr;
  rt::CommandButton* cb_preview = nullptr;
  rt::CommandButton* cb_print = nullptr;
  rt::CommandButton* cb_pdf = nullptr;
  rt::CommandButton* cb_close = nullptr;

  // The control being previewed, or null once it has gone.
  rt::Object* view() const { return view_.get(); }

  // Saves the control as a PDF file at `path` (".pdf" added when missing):
  // 1, or -1 after telling the user why not.
  int wf_save_pdf(std::string path);

 private:
  void on_open();
  void on_close();
  rt::DataView* data_view() const;
  // The print's file name, without its ending: the document's name made
  // safe for a file (a name that names nothing but itself).
  std::string file_name() const;

  rt::ObjectRef<rt::Object> view_;
  std::string previous_mode_;
  bool named_here_ = false;  // the document name is the window's title, set on opening
};

}  // namespace host
