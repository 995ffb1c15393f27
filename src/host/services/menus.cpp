// The menu services and the help (see menus.h).
#include "host/services/menus.h"

#include <cctype>
#include <filesystem>

#include "host/services/file_names.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/w_main.h"
#include "runtime/builtins/builtins.h"
#include "runtime/builtins/builtins_ui.h"

namespace host {

// Its map keeps resolved files across menus until reset.
n_cst_coolmenu gnv_coolmenu;

namespace {

// The endings are tried in order, .png, then .ico, then .bmp; the first existing file wins, and ""
// when none exists.
std::string first_existing(const std::string& stem) {
  for (const char* ending : {".png", ".ico", ".bmp"}) {
    const std::string file = stem + ending;
    if (rt::FileExists(file)) return file;
  }
  return {};
}

// Walks every level depth first; a picture named by several items is listed each time.
void collect(const rt::Menu& menu, std::vector<std::string>& pictures) {
  for (rt::Menu* item : menu.items()) {
    if (!item->ToolbarItemName.get().empty()) pictures.push_back(item->ToolbarItemName.get());
    collect(*item, pictures);
  }
}

}  // namespace

std::string menu_picture_file(std::string_view picture) {
  const std::string name = rt::Trim(picture);
  if (name.empty()) return {};
  const auto colon = name.rfind(':');
  // "library:number"; a drive letter ("C:\...") is a file name.
  if (colon != std::string::npos && colon > 1) {
    // "ruvazuzed.dll:23" gives number "23" and library "ruvazuzed", so "<gs_ico>ruvazuzed_23.png"
    // is tried first.
    const std::string number = name.substr(colon + 1);
    // A non-digit number such as "lib:abc" resolves to "" and is not tried as a file.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    std::string library = name.substr(0, colon);
    const auto dot = library.rfind('.');
    if (dot != std::string::npos) library.resize(dot);
    return first_existing(gs_ico + safe_file_name(library) + "_" + number);
  }
  const std::string file = rt::native_path(name);
  return rt::FileExists(file) ? file : std::string();
}

int n_cst_coolmenu::of_loadimagesfrommenu(rt::Menu& menu) {
  std::vector<std::string> pictures;
  collect(menu, pictures);
  // Each picture is resolved now, "" results included, so of_picture_file answers these names
  // without touching the disk; a later load overwrites them.
  for (const std::string& p : pictures) files_[p] = menu_picture_file(p);
  // Appended on every call, so a menu loaded twice appears twice.
  loaded_.push_back(menu.ClassName());
  return 1;
}

int n_cst_coolmenu::of_loadimagesfrommenu(rt::Menu* menu) {
  return menu == nullptr ? -1 : of_loadimagesfrommenu(*menu);
}

std::string n_cst_coolmenu::of_picture_file(std::string_view picture) const {
  auto it = files_.find(picture);
  // An unseen name is resolved on the spot but not stored, since the method is const.
  return it == files_.end() ? menu_picture_file(picture) : it->second;
}

void n_cst_coolmenu::reset() {
  files_.clear();
  loaded_.clear();
}

int popup_at_frame_pointer(rt::Menu& menu, const rt::Window& fallback) {
  gnv_coolmenu.of_loadimagesfrommenu(menu);
  // Pops up at the pointer over the MDI frame when there is one, otherwise over the given window.
  const rt::Window* frame = g_window_mdi.get();
  if (frame == nullptr) frame = &fallback;
  return menu.PopMenu(frame->PointerX(), frame->PointerY());
}

int f_openhelp(std::string_view topic) {
  // The topic is trimmed and made safe, so "a/b" looks for "a_b.html"; the warning shows the topic
  // as given.
  const std::string page = gs_helppath + safe_file_name(rt::Trim(topic)) + ".html";
  if (rt::Trim(topic).empty() || !rt::FileExists(page)) {
    f_showwarn("没有找到帮助文件：" + std::string(topic));
    return -1;
  }
  std::error_code ec;
  // The desktop gets the absolute path; if it cannot be made, the native relative path is handed
  // over instead.
  const auto absolute = std::filesystem::absolute(rt::native_path(page), ec);
  return rt::OpenDocument(ec ? rt::native_path(page) : absolute.lexically_normal().string()) == 1 ? 1 : -1;
}

m_help::m_help() {
  set_class_name("m_help");
  m_helptopic = add_item("m_helptopic", "帮助主题");
  m_helptopic->ToolbarItemName = "ruvazuzed.dll:23";
  // The handlers read is_window when clicked, so it may be set after construction.
  m_helptopic->on("clicked", [this] { f_openhelp(is_window); });
  m_video = add_item("m_视频演示", "视频演示");
  m_video->ToolbarItemName = "ruvazuzed.dll:24";
  m_video->on("clicked", [this] { f_openhelp(is_window + "_视频演示"); });
}

}  // namespace host
