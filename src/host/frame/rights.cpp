// Users and rights (see rights.h).
#include "host/frame/rights.h"

#include <algorithm>

#include "runtime/core/window.h"

namespace host {

namespace {

// The administrator is known by its user id alone and needs no rows in user_rights.
bool is_administrator(const NullableText& user) { return !user.is_null() && user == kAdministrator; }

// Whether the deciding row of `right` in a user's rights grants it.
bool grants(const std::vector<st_windows_purview>& rights, std::string_view right) {
  // The first row with the right's name decides; table_rights leaves one row per name. Anything
  // other than exactly "Y" denies, and so does a name that is absent.
  for (const auto& e : rights)
    if (e.purviewname == right) return e.purview == "Y";
  return false;
}

// The right names and their deciding purview for one user and window, in the
// order the table first names them; empty for an unknown user.
std::vector<st_windows_purview> table_rights(rt::Transaction& trans, const std::string& user,
                                             std::string_view window_key) {
  std::vector<st_windows_purview> out;
  // Because of the join with users, a user id that has rights rows but no users row yields
  // nothing. Rows come in id order.
  auto cursor = trans.Query(
      "select r.right_name, r.purview from user_rights r, users u "
      "where u.userid = r.userid and r.userid = ? and r.window_name = ? order by r.id",
      {rt::Value(user), rt::Value(std::string(window_key))});
  // A failed query gives an empty list, which denies every right.
  if (!cursor) return out;
  while (cursor->next()) {
    // A null purview becomes "", which grants nothing.
    st_windows_purview e{cursor->get_text(0), cursor->is_null(1) ? std::string() : cursor->get_text(1)};
    auto same = std::find_if(out.begin(), out.end(),
                             [&](const st_windows_purview& x) { return x.purviewname == e.purviewname; });
    // For a repeated name, the later row (the higher id) sets the purview while the name keeps its
    // first position. Example: edit Y with id 3, then edit N with id 7, leaves edit N.
    if (same != out.end()) same->purview = e.purview;  // the last row decides
    else out.push_back(std::move(e));
  }
  return out;
}

}  // namespace

std::string rights_key(const rt::Window& window) {
  // A non-empty Tag names the window's rights; otherwise its class name does, so windows of one
  // class can carry separate rights.
  const std::string& tag = window.Tag.get();
  return tag.empty() ? window.ClassName() : tag;
}

bool find_purview(rt::Transaction& trans, const NullableText& user, std::string_view window_key,
                  std::string_view right) {
  // A null or empty user has no right; this is checked before the administrator test and before
  // any query.
  if (user.is_null() || user.empty()) return false;
  if (is_administrator(user)) return true;
  return grants(table_rights(trans, user, window_key), right);
}

std::vector<st_windows_purview> load_purview(rt::Transaction& trans, const NullableText& user,
                                             std::string_view window_key) {
  const bool admin = is_administrator(user);
  std::vector<st_windows_purview> table;
  // The administrator and a missing user skip the query. The administrator gets Y for the three
  // standard rights, but no further rights are listed for it, since those come only from the
  // table.
  if (!user.is_null() && !user.empty() && !admin) table = table_rights(trans, user, window_key);

  std::vector<st_windows_purview> out;
  // Add, edit and delete always come first, in that order, even when there are no rows; the other
  // rights follow in table order, each shown as Y or N.
  for (const char* right : {kRightAdd, kRightEdit, kRightDelete})
    out.push_back({right, admin || grants(table, right) ? "Y" : "N"});
  for (const auto& e : table) {
    if (e.purviewname == kRightAdd || e.purviewname == kRightEdit || e.purviewname == kRightDelete) continue;
    out.push_back({e.purviewname, e.purview == "Y" ? "Y" : "N"});
  }
  return out;
}

int save_user(rt::Transaction& trans, std::string_view userid, std::string_view name) {
  rt::Value n;
  // A failed count returns the transaction's SQLCode. Otherwise an existing id is renamed, a new
  // one is inserted, and Execute's result is returned; nothing here commits.
  if (trans.SelectInto("select count(1) from users where userid = ?", {rt::Value(userid)}, {&n}) != 0)
    return static_cast<int>(trans.SQLCode);
  if (n.to_long() > 0)
    return trans.Execute("update users set name = ? where userid = ?", {rt::Value(name), rt::Value(userid)});
  return trans.Execute("insert into users (userid, name) values (?, ?)", {rt::Value(userid), rt::Value(name)});
}

int set_right(rt::Transaction& trans, std::string_view userid, std::string_view window_key,
              std::string_view right, bool granted) {
  const std::vector<rt::Value> key{rt::Value(userid), rt::Value(window_key), rt::Value(right)};
  // Deleting before inserting leaves a single row per user, window and right. A failed delete
  // returns its SQLCode and skips the insert. Whether both steps stand together is decided by the
  // caller's commit or rollback.
  if (trans.Execute("delete from user_rights where userid = ? and window_name = ? and right_name = ?", key) != 0)
    return static_cast<int>(trans.SQLCode);
  return trans.Execute(
      "insert into user_rights (userid, window_name, right_name, purview) values (?, ?, ?, ?)",
      {rt::Value(userid), rt::Value(window_key), rt::Value(right), rt::Value(granted ? "Y" : "N")});
}

}  // namespace host
