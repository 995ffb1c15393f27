// The print preview window: preview, print and PDF of the caller's control.
#include "host/services/w_dw_print_preview.h"

#include "host/services/file_names.h"
#include "host/frame/functions.h"
#include "runtime/core/application.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/dataview.h"
#include "runtime/dataview/modify_syntax.h"
#include "runtime/values/text_util.h"
#include "runtime/core/ui.h"

namespace host {

namespace {

// A function-local static: one writer for the whole program, empty until set_pdf_writer installs
// one, which wf_save_pdf checks before each save.
PdfWriter& pdf_writer() {
  static PdfWriter writer;
  return writer;
}

bool ends_with_pdf(std::string_view path) {
  // Compares case-insensitively, so "a.PDF" passes; a path shorter than four characters fails.
  return path.size() >= 4 && rt::dw::iequals(path.substr(path.size() - 4), ".pdf");
}

// The title of the window that holds the control (a sheet, a response
// window), or "" for a view on no window.
std::string holder_title(rt::Object& view) {
  auto* control = dynamic_cast<rt::Control*>(&view);
  // A view that is not a control, or a control on no window, yields no title.
  rt::Window* window = control != nullptr ? control->parent_window() : nullptr;
  return window != nullptr ? rt::Trim(window->Title.get()) : std::string();
}

}  // namespace

void set_pdf_writer(PdfWriter writer) { pdf_writer() = std::move(writer); }

w_dw_print_preview::w_dw_print_preview() {
  set_class_name("w_dw_print_preview");
  Kind = rt::WindowType::Response;
  Title = "打印预览";
  Width = 1800;
  Height = 420;

  st_info = add_control<rt::StaticText>("st_info");
  st_info->Move(40, 40);
  st_info->Resize(1720, 80);

  cb_preview = add_control<rt::CommandButton>("cb_preview");
  cb_preview->Text = "预览(&V)";
  cb_print = add_control<rt::CommandButton>("cb_print");
  cb_print->Text = "打印(&P)";
  cb_print->Default = true;
  cb_pdf = add_control<rt::CommandButton>("cb_pdf");
  cb_pdf->Text = "存为PDF(&F)";
  cb_close = add_control<rt::CommandButton>("cb_close");
  cb_close->Text = "关闭(&C)";
  cb_close->Cancel = true;
  long x = 40;
  for (rt::CommandButton* b : {cb_preview, cb_print, cb_pdf, cb_close}) {
    b->Move(x, 180);
    b->Resize(400, 100);
    x += 440;
  }

  on("open", [this] { on_open(); });
  on("close", [this] { on_close(); });
  on("ue_preview", [this] {
    rt::Object* v = view();
    if (v == nullptr) return;
    // The preview holds the print commands itself: when the user ends it,
    // the print command is over, and this window never stays behind it. A
    // PDF file not saved (no name chosen, or the write failed) goes back to
    // the pages.
    int ended = 0;
    // Each showing answers how the user ended it. A PDF request from inside the preview runs the
    // PDF button; while that does not answer 1 (dialog cancelled, write failed) and the control
    // still exists, the pages are shown again.
    do {
      rt::Application::current().user_turn(rt::UserTurn::Answer);
      ended = rt::Application::current().ui().print_preview(*v, file_name());
    } while (ended == rt::Ui::kPreviewSavePdf && cb_pdf->TriggerEvent("clicked") != 1 && view() != nullptr);
    // Any other answer, such as a preview that could not be shown, leaves this window open with
    // its buttons.
    if (ended == rt::Ui::kPreviewClosed || ended == rt::Ui::kPreviewSavePdf) rt::Close(*this);
  });
  cb_preview->on("clicked", [this] { return TriggerEvent("ue_preview"); });
  cb_print->on("clicked", [this]() -> long {
    rt::Object* v = view();
    if (v == nullptr) return -1;
    rt::Application::current().user_turn(rt::UserTurn::Answer);
    if (rt::Application::current().ui().print(*v) != 1) {
      f_showwarn("打印失败，请检查打印机");
      return -1;
    }
    return 1;
  });
  cb_pdf->on("clicked", [this]() -> long {
    if (data_view() == nullptr) return -1;
    std::string path;
    std::string file = file_name() + ".pdf";
    // A cancelled dialog answers 0, which the preview loop treats like a failure and goes back to
    // the pages; the name offered is the print's file name with ".pdf".
    if (rt::GetFileSaveName("存为PDF文件", path, file, "pdf", "PDF文件(*.pdf),*.pdf") != 1) return 0;
    return wf_save_pdf(path);
  });
  cb_close->on("clicked", [this] { rt::Close(*this); });
}

rt::DataView* w_dw_print_preview::data_view() const { return dynamic_cast<rt::DataView*>(view()); }

std::string w_dw_print_preview::file_name() const {
  const rt::DataView* dv = data_view();
  // Prefers the definition's print document name, then the data object's name, then "打印".
  std::string name = dv == nullptr ? std::string() : dv->layout().print.document_name;
  if (name.empty() && dv != nullptr) name = dv->DataObject.get();
  return safe_file_name(name.empty() ? std::string("打印") : name);
}

void w_dw_print_preview::on_open() {
  rt::Object* parm = rt::message().power_object();
  rt::DataView* dv = dynamic_cast<rt::DataView*>(parm);
  if (dv == nullptr) {
    f_showwarn("没有可以打印的内容");
    rt::Close(*this);
    return;
  }
  view_ = rt::ObjectRef<rt::Object>(parm);
  // Remembered so that on_close can give the control back the mode it had.
  previous_mode_ = dv->Describe("DataWindow.Print.Preview");
  dv->Modify("DataWindow.Print.Preview=yes");
  // The holder's title names the print only when the definition has no name of its own. The title
  // is quoted for the modify text, and named_here_ is set only when Modify answers an empty
  // string, so on_close clears only a name that this window set.
  if (const std::string title = holder_title(*parm); dv->layout().print.document_name.empty() && !title.empty())
    named_here_ = dv->Modify("DataWindow.Print.DocumentName='" + rt::dw::quote_modify_value(title) + "'").empty();
  const std::string& document = dv->layout().print.document_name;
  st_info->Text = (document.empty() ? std::string() : document + "：") + "共" +
                  std::to_string(dv->RowCount()) + "行";
  // Posted, not triggered, so the preview starts after the open event has finished.
  PostEvent("ue_preview");
}

void w_dw_print_preview::on_close() {
  rt::DataView* dv = data_view();
  if (dv == nullptr) return;
  // Undoes the name first. The mode is restored only when the remembered answer was "no" or "yes";
  // any other answer leaves the mode as it is.
  if (named_here_) dv->Modify("DataWindow.Print.DocumentName=''");
  if (previous_mode_ == "no" || previous_mode_ == "yes") dv->Modify("DataWindow.Print.Preview=" + previous_mode_);
}

int w_dw_print_preview::wf_save_pdf(std::string path) {
  rt::Object* v = view();
  if (v == nullptr || path.empty()) return -1;
  // path is taken by value so that the ending can be added: "report" becomes "report.pdf".
  if (!ends_with_pdf(path)) path += ".pdf";
  if (!pdf_writer()) {
    f_showwarn("本机无法生成PDF文件");
    return -1;
  }
  if (pdf_writer()(*v, path) != 1) {
    f_showwarn("保存PDF文件失败：" + path);
    return -1;
  }
  f_showinfo("已保存为PDF文件：" + path);
  return 1;
}

}  // namespace host
