// Users and their rights, from the tables `users` and `user_rights` that
// host::create_schema makes.
//
// A right is held per user, window and right name ("新增", "修改", "删除"):
// a row of `user_rights` whose `purview` is "Y" grants it; when a right has
// several rows the last one (highest id) decides. A window is known by its
// rights key: its Tag when it has one ("固定资产管理", which the register
// sheet and the asset card share), else its class name. A user id that is not
// in `users` holds no right at all, whatever rows name it. The administrator
// "管理员" holds every right.
//
// Reading the rights runs plain SELECTs on the caller's transaction and never
// commits or rolls back; a statement that fails counts as no right.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/frame/globals.h"
#include "runtime/db/transaction.h"

namespace rt {
class Window;
}

namespace host {

// One entry of a window's rights list `i_st_purview`.
struct st_windows_purview {
  std::string purviewname;  // the right's name
  std::string purview;      // "Y" when granted, "N" when not
  friend bool operator==(const st_windows_purview&, const st_windows_purview&) = default;
};

// The rights every window is asked about, in this order.
inline constexpr const char* kRightAdd = "新增";
inline constexpr const char* kRightEdit = "修改";
inline constexpr const char* kRightDelete = "删除";

// The key under which a window's rights are stored.
std::string rights_key(const rt::Window& window);

// Whether `user` holds `right` for the window key.
bool find_purview(rt::Transaction& trans, const NullableText& user, std::string_view window_key,
                  std::string_view right);

// The user's rights list for the window key: the three standard rights first,
// then every other right the table names for that window, each with "Y" or
// "N" as find_purview answers.
std::vector<st_windows_purview> load_purview(rt::Transaction& trans, const NullableText& user,
                                             std::string_view window_key);

// Maintenance, for the user administration and for tests. Neither commits.
// Adds the user when missing (its name is updated when present). SQLCode.
int save_user(rt::Transaction& trans, std::string_view userid, std::string_view name);
// Replaces the user's rows for the right with one row, "Y" or "N". SQLCode.
int set_right(rt::Transaction& trans, std::string_view userid, std::string_view window_key,
              std::string_view right, bool granted);

}  // namespace host
