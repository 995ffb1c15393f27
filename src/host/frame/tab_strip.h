// The main window's tab strip `u_tabstrip` and the sheet registry
// `inv_struct` through which every screen finds an open sheet by its key
// ("固定资产管理", "折旧统计"). A sheet that closes drops out of the registry,
// so of_find_item answers null for its key from then on.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/controls.h"
#include "runtime/core/object.h"
#include "runtime/core/window.h"

namespace host {

// The sheet registry ----------------------------------------------------------------
// An entry of the registry, handed out by value.
struct st_tabitem {
  std::string key;
  std::string title;
  std::string picture;
  rt::ObjectRef<rt::Window> ido_object;  // the sheet; null once it closed
};

class n_cst_tabstrip_struct {
 public:
  explicit n_cst_tabstrip_struct(rt::Object& strip) : strip_(strip) {}

  // Mode "BY_KEY" (case ignored): the entry of the open sheet registered under
  // the key, or nullopt (also for any other mode).
  std::optional<st_tabitem> of_find_item(std::string_view mode, std::string_view key) const;
  // Brings the sheet of that key to the front (the front end hears it as the
  // sheet's "BringToTop" change): 1, or -1 when none is open.
  int of_select_item(std::string_view key);
  // 1, or -1 when the key is empty or already taken by another open sheet.
  int of_register(rt::Window& sheet, std::string key, std::string title, std::string picture);
  // 1, or -1 when the sheet is not registered.
  int of_unregister(rt::Window& sheet);
  // The open sheets, in tab order.
  std::vector<st_tabitem> of_items() const;
  const std::string& of_selected_key() const { return selected_; }

 private:
  void prune();
  rt::Object& strip_;
  std::vector<st_tabitem> items_;
  std::string selected_;
};

// The tab strip on the main window. Its BackColor is the theme colour of the
// sheets: of_set_bck_color raises ue_tabstrip_bck_color_changed on every open
// sheet.
class u_tabstrip : public rt::UserObject {
 public:
  u_tabstrip();
  n_cst_tabstrip_struct inv_struct{*this};
  // Sets the strip's colour and tells the sheets. The number of sheets told.
  int of_set_bck_color(long colour);
};

}  // namespace host
