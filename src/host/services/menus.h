// The host's menu services: the menu-picture service `gnv_coolmenu`, the help
// menu `m_help` and the help function `f_openhelp`.
//
// Menu items name their pictures as the picture library did, "library:number"
// ("ruvazuzed.dll:90"), or as a file ("ico\add.ico"). of_loadimagesfrommenu
// resolves every item's picture to a local file under gs_ico —
// "<gs_ico><library without extension>_<number>" with the ending .png, .ico
// or .bmp, whichever exists — and remembers it. The program installs
// menu_picture_file as the runtime's menu-picture hook, which the front end
// asks for the file when it draws the item. A picture without a file is
// drawn without one; that is no error.
//
// Help pages are local HTML files: f_openhelp("固定资产管理") opens
// "<gs_helppath>固定资产管理.html" with the desktop's program through the Ui;
// a missing page is reported to the user instead.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/menu.h"

namespace host {

class n_cst_coolmenu {
 public:
  // Resolves the pictures of the menu's items (all levels). 1, or -1 for a
  // null menu.
  int of_loadimagesfrommenu(rt::Menu& menu);
  int of_loadimagesfrommenu(rt::Menu* menu);
  // The local file of a picture name, "" when there is none.
  std::string of_picture_file(std::string_view picture) const;
  // The class names of the menus loaded so far, in order.
  const std::vector<std::string>& loaded_menus() const { return loaded_; }
  void reset();

 private:
  std::map<std::string, std::string, std::less<>> files_;
  std::vector<std::string> loaded_;
};

extern n_cst_coolmenu gnv_coolmenu;

// The local file for a picture name as of_loadimagesfrommenu finds it (also
// for pictures of menus it has not seen); "" when there is none.
std::string menu_picture_file(std::string_view picture);

// Opens the help page of the topic. 1 when the page was handed to the
// desktop, -1 when there is no such page (the user is told) or it could not
// be opened.
int f_openhelp(std::string_view topic);

// The help popup menu. `is_window` is the help topic its items open:
// "帮助主题" the topic's page, "视频演示" (m_视频演示) the topic's video page.
class m_help : public rt::Menu {
 public:
  m_help();
  std::string is_window;
  rt::Menu* m_helptopic = nullptr;
  rt::Menu* m_video = nullptr;  // the item named "m_视频演示"
};

}  // namespace host
