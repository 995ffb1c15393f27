// The tab strip and its sheet registry (see tab_strip.h).
#include "host/frame/tab_strip.h"

#include <algorithm>

#include "runtime/builtins/builtins.h"
#include "runtime/values/text_util.h"
#include "runtime/values/value.h"

namespace host {

// The registry -------------------------------------------------------------------------------

void n_cst_tabstrip_struct::prune() {
  const auto before = items_.size();
  // An entry whose sheet object is gone tests false and is dropped. "Tabs" is raised only when
  // something was removed, so the front end does not redraw needlessly.
  std::erase_if(items_, [](const st_tabitem& i) { return !i.ido_object; });
  if (items_.size() != before) strip_.notify_changed("Tabs");
}

std::optional<st_tabitem> n_cst_tabstrip_struct::of_find_item(std::string_view mode, std::string_view key) const {
  // Only the mode "BY_KEY", in any case, finds anything. The entry returned is a copy.
  if (!rt::dw::iequals(mode, "BY_KEY")) return std::nullopt;
  for (const auto& i : items_)
    if (i.key == key && i.ido_object) return i;
  return std::nullopt;
}

int n_cst_tabstrip_struct::of_select_item(std::string_view key) {
  // Pruning first keeps a closed sheet's key from being selected.
  prune();
  for (const auto& i : items_) {
    if (i.key == key) {
      selected_ = i.key;
      strip_.notify_changed("SelectedKey");
      if (rt::Window* sheet = i.ido_object.get()) sheet->notify_changed("BringToTop");
      return 1;
    }
  }
  return -1;
}

int n_cst_tabstrip_struct::of_register(rt::Window& sheet, std::string key, std::string title,
                                       std::string picture) {
  prune();
  // An empty key is refused. A key held by a live, different sheet answers -1.
  if (key.empty()) return -1;
  for (auto& i : items_) {
    if (i.key != key) continue;
    if (i.ido_object.get() != &sheet) return -1;
    // Registering the same sheet again renames its tab in place and keeps its position. New keys
    // go to the end.
    i.title = std::move(title);
    i.picture = std::move(picture);
    strip_.notify_changed("Tabs");
    return 1;
  }
  items_.push_back({std::move(key), std::move(title), std::move(picture), rt::ObjectRef<rt::Window>(sheet)});
  strip_.notify_changed("Tabs");
  return 1;
}

int n_cst_tabstrip_struct::of_unregister(rt::Window& sheet) {
  const auto before = items_.size();
  std::erase_if(items_, [&](const st_tabitem& i) {
    rt::Window* w = i.ido_object.get();
    // Dead entries go out together with the sheet. The answer is -1 only when nothing at all was
    // removed.
    return w == nullptr || w == &sheet;
  });
  if (items_.size() == before) return -1;
  if (!selected_.empty() && !of_find_item("BY_KEY", selected_)) {
    // When the selected tab is gone, the last remaining tab becomes selected, or none if the strip
    // is empty.
    selected_ = items_.empty() ? std::string() : items_.back().key;
    strip_.notify_changed("SelectedKey");
  }
  strip_.notify_changed("Tabs");
  return 1;
}

std::vector<st_tabitem> n_cst_tabstrip_struct::of_items() const {
  std::vector<st_tabitem> out;
  for (const auto& i : items_)
    if (i.ido_object) out.push_back(i);
  return out;
}

// The tab strip --------------------------------------------------------------------------------

u_tabstrip::u_tabstrip() {
  set_class_name("u_tabstrip");
  on("constructor", [] {});
  // Redraws the tabs; the front end redraws on "Tabs".
  on("ue_draw", [this] { notify_changed("Tabs"); });
}

int u_tabstrip::of_set_bck_color(long colour) {
  BackColor = colour;
  int told = 0;
  // Only live sheets are told, and the answer counts them.
  for (const st_tabitem& item : inv_struct.of_items()) {
    if (rt::Window* sheet = item.ido_object.get()) {
      sheet->TriggerEvent("ue_tabstrip_bck_color_changed", {rt::Value(colour)});
      ++told;
    }
  }
  return told;
}

}  // namespace host
