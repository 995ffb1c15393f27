// The window ancestor (see w_windows_ancestor.h).
#include "host/frame/w_windows_ancestor.h"

#include "host/frame/globals.h"

namespace host {

w_windows_ancestor::w_windows_ancestor() {
  set_class_name("w_windows_ancestor");
  Kind = rt::WindowType::Response;
  // i_st_purview is filled once per open; wf_find_purview below does not read it, but calls
  // find_purview with the same user and key.
  on("open", [this] { i_st_purview = load_purview(sqlca, gs_cuserid, rights_key(*this)); });
  on("closequery", [] { return 0; });
  on("close", [] {});
  on("ue_color_change", [this](const rt::EventArgs& a) { BackColor = a.long_at(0); });
}

bool w_windows_ancestor::wf_find_purview(std::string_view right) const {
  return find_purview(sqlca, gs_cuserid, rights_key(*this), right);
}

}  // namespace host
