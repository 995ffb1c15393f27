// The category window: start-up and rights, tree and grid selection, adding
// and renaming, deleting, moving, saving the grid, the spreadsheet commands,
// help and closing (see w_product_sort_fixed.h).
//
// Every search of the grid by a category name goes through name_is(), which
// quotes the name for the expression, so a name holding a quote is compared
// as the value it is. Every statement binds its values.
#include "categories/w_product_sort_fixed.h"

#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "categories/m_product_sort_fixed.h"
#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "host/frame/lost_connection.h"
#include "host/frame/w_main.h"
#include "host/services/menus.h"
#include "host/spreadsheet/n_cst_dw2excel.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/dataview/datastore.h"
#include "runtime/builtins/builtins.h"
#include "runtime/dataview/expression.h"
#include "runtime/core/window.h"
#include "shared/asset_lock.h"

namespace categories {

namespace {

using host::sqlca;

constexpr const char* kTitle = "资产类别设置";

// Messages of the window, byte for byte.
constexpr const char* kMsgTitle = "提示";
constexpr const char* kInitFailed = "初始化物资类别出错  ";
constexpr const char* kRenameRoot = "所有类别 是顶层分类,不可以修改的　";
constexpr const char* kDeleteRoot = "所有类别 是顶层分类,不可以删除　";
constexpr const char* kPlaceholderExists = "请修改类别名称为\"请输入新类别名称\" 为实际类别名称后再新增类别 ";
constexpr const char* kAddFailed = "新增类别出错 ";
constexpr const char* kEmptyName = "类别名称不能为空,请输入类别名称";
constexpr const char* kRenameFailed = "数据修改出错 ";
constexpr const char* kDeleteFailed = "删除类别数据出错 ";

// The grid expression "column = 'name'", the name quoted as a value.
std::string name_is(std::string_view column, const std::string& name) {
  return std::string(column) + " = '" + rt::dw::quote_expression_text(name) + "'";
}

// How a command reads the stored rows it checks. A check that a write relies
// on reads them locked: no other user changes them before this command
// commits or rolls back (a user who did so already has overtaken the command,
// which then fails).
enum class Read { Plain, Locked };

// The stored parent of the category `name` ("" when the row has none): 0, 100
// when no row holds the name, -1 on an error.
int stored_parent(const std::string& name, std::string& parent, Read read = Read::Plain) {
  if (read == Read::Locked) {
    switch (fa::lock_category(sqlca, name, &parent)) {
      case fa::CategoryLock::Held:
        return 0;
      case fa::CategoryLock::Gone:
        return 100;
      default:
        return -1;
    }
  }
  rt::Value v("");
  const int rc = sqlca.SelectInto("select lvprt from product_sort_fixed where lvname = ?", {name}, {&v});
  parent = v.to_text();
  return rc;
}

// Whether the category `name` is stored, its row locked until the command
// ends; false too when it cannot be read.
bool lock_stored(const std::string& name) {
  std::string parent;
  return stored_parent(name, parent, Read::Locked) == 0;
}

// Whether the category `name` is stored, its row and its stored children's
// rows (a rename writes theirs too) locked until the command ends, all in the
// one order of fa::lock_categories; false too when they cannot be read.
bool lock_stored_with_children(const std::string& name) {
  std::set<std::string> rows{name};
  auto children = sqlca.Query("select lvname from product_sort_fixed where lvprt = ?", {name});
  if (!children) return false;
  while (children->next()) rows.insert(children->get_text(0));
  children.reset();
  if (sqlca.SQLCode == -1) return false;
  std::set<std::string> gone;
  const fa::CategoryLock lock = fa::lock_categories(sqlca, rows, &gone);
  return (lock == fa::CategoryLock::Held || lock == fa::CategoryLock::Gone) && gone.count(name) == 0;
}

// The number of stored children of `name`, or -1 when it cannot be read.
long stored_children(const std::string& name) {
  rt::Value n(0L);
  if (sqlca.SelectInto("select count(1) from product_sort_fixed where lvprt = ?", {name}, {&n}) != 0) return -1;
  return static_cast<long>(n.to_long());
}

// Whether `ancestor` lies on the stored chain of parents above `name`: 1
// yes, 0 no, -1 when a read failed and it cannot be told.
int stored_ancestry(const std::string& ancestor, const std::string& name) {
  // Walks up the stored parents; a loop of parents or a missing row ends it.
  std::vector<std::string> seen{name};
  std::string current = name;
  for (;;) {
    std::string up;
    const int rc = stored_parent(current, up);
    if (rc < 0) return -1;
    if (rc != 0) return 0;
    if (up == ancestor) return 1;
    if (up.empty() || up == kTopParent) return 0;
    for (const auto& s : seen)
      if (s == up) return 0;
    seen.push_back(up);
    current = up;
  }
}

// `name` and the stored chain of parents above it, read plainly; false when a
// read failed.
bool stored_chain(const std::string& name, std::set<std::string>& chain) {
  std::string current = name;
  while (chain.insert(current).second) {
    std::string up;
    const int rc = stored_parent(current, up);
    if (rc < 0) return false;
    if (rc != 0 || up.empty() || up == kTopParent) return true;
    current = up;
  }
  return true;  // a loop of parents
}

// Whether moving `from` under `to` keeps the stored tree a tree, read on the
// stored rows and locked until the command ends (another user may have moved,
// renamed or deleted either since the user was asked): both are stored,
// `from` is no top category, and `to` is neither `from` nor below it. The
// rows are locked together, in the one order of fa::lock_categories: `from`,
// `to` and the chain above `to` as read just before; a chain that has left
// those rows meanwhile fails the move as well.
bool move_keeps_tree(const std::string& from, const std::string& to) {
  std::set<std::string> rows{from};
  if (from == to || !stored_chain(to, rows)) return false;
  std::set<std::string> gone;
  std::map<std::string, std::string> parent;
  const fa::CategoryLock lock = fa::lock_categories(sqlca, rows, &gone, &parent);
  if (lock != fa::CategoryLock::Held && lock != fa::CategoryLock::Gone) return false;
  if (!parent.count(from) || !parent.count(to) || parent[from] == kTopParent) return false;
  // Up from `to` on the locked rows only: none of them changes until the commit.
  std::string at = to;
  for (size_t steps = 0; steps <= parent.size(); ++steps) {
    if (at == from) return false;
    if (at.empty() || at == kTopParent || gone.count(at)) return true;  // the top, or a parent not stored
    if (!parent.count(at)) return false;  // the chain has left the rows locked
    at = parent[at];
  }
  return true;  // a loop of parents above `to`, without `from`
}

// The plain message box of the window's refusals and failures.
void tell(const std::string& text) { rt::MessageBox(kMsgTitle, text, rt::icon::Information, rt::buttons::OK); }

// Labels and group boxes share their colours, size and weight.
template <class C>
C* label_like(C* c, long x, long y, long w, long h, const char* text, const char* face) {
  c->Move(x, y);
  c->Resize(w, h);
  c->Text = text;
  c->FaceName = face;
  c->TextColor = rt::colour::WindowText;
  c->BackColor = rt::colour::ButtonFace;
  c->TextSize = 9;
  c->Weight = 400;
  return c;
}

rt::StaticText* plain_label(rt::StaticText* st, long x, long y, long w, long h, const char* text,
                            const char* face) {
  label_like(st, x, y, w, h, text, face);
  st->FocusRectangle = false;
  return st;
}

host::uo_xpbutton* button(host::uo_xpbutton* b, long x, long y, long tab_order) {
  b->Move(x, y);
  b->Height = 112;
  b->TabOrder = tab_order;
  return b;
}

}  // namespace

// Creation ---------------------------------------------------------------------------

w_product_sort_fixed::w_product_sort_fixed() {
  set_class_name("w_product_sort_fixed");
  Title = kTitle;
  Tag = kTitle;
  Width = 3337;
  Height = 2400;

  cb_8 = button(add_control<host::uo_xpbutton>("cb_8", "帮助", "ico\\help.ico"), 2921, 1812, 60);
  st_4 = plain_label(add_control<rt::StaticText>("st_4"), 1701, 1812, 215, 112, "", "");
  st_3 = plain_label(add_control<rt::StaticText>("st_3"), 105, 2176, 2912, 60,
                     "3)在类别上可以按住鼠标进行类别称动来进行调整类别之间的关联", "Arial");
  cb_7 = button(add_control<host::uo_xpbutton>("cb_7", "导入(&I)", "ico\\import.ico"), 2903, 1812, 50);
  cb_7->Visible = false;
  cb_6 = button(add_control<host::uo_xpbutton>("cb_6", "导出(&E)", "ico\\excel.ico"), 2523, 1812, 40);
  cb_5 = button(add_control<host::uo_xpbutton>("cb_5", "保存排序(&S)", "ico\\save.ico"), 1929, 1812, 30);
  cb_5->Width = 517;
  dw_1 = add_control<host::u_dw>("dw_1", "d_product_sort_fixed");
  dw_1->Move(1888, 104);
  dw_1->Resize(1353, 1660);
  dw_1->TabOrder = 30;
  st_2 = plain_label(add_control<rt::StaticText>("st_2"), 105, 2096, 2912, 60,
                     "2)类别上单击右键同样可以进行类别新增、修改、删除，可以右侧表格中修改类别显示的顺序，排序为数字序号递增方式",
                     "Arial");
  st_1 = plain_label(add_control<rt::StaticText>("st_1"), 105, 2028, 1591, 48,
                     "1)类别名称不能重复相同（不能有二个一样的类别名称）", "宋体");
  tv_1 = add_control<host::uo_treeview_type>("tv_1");
  tv_1->Move(59, 100);
  tv_1->Resize(1705, 1664);
  tv_1->TabOrder = 20;
  tv_1->HideSelection = false;
  tv_1->TrackSelect = true;
  cb_4 = button(add_control<host::uo_xpbutton>("cb_4", "退出(&E)", "ico\\close.ico"), 1367, 1812, 20);
  cb_4->Cancel = true;
  cb_3 = button(add_control<host::uo_xpbutton>("cb_3", "删除(&D)", "ico\\delete.ico"), 965, 1812, 40);
  cb_2 = button(add_control<host::uo_xpbutton>("cb_2", "修改(&E)", "ico\\edit.ico"), 562, 1812, 30);
  cb_1 = button(add_control<host::uo_xpbutton>("cb_1", "新增(&A)", "ico\\add.ico"), 160, 1812, 20);
  gb_1 = label_like(add_control<rt::GroupBox>("gb_1"), 50, 1952, 3241, 328, " 帮助说明 ", "宋体");
  gb_2 = label_like(add_control<rt::GroupBox>("gb_2"), 27, 20, 1792, 1784, "可右键菜单进行操作", "Arial");
  gb_3 = label_like(add_control<rt::GroupBox>("gb_3"), 1847, 16, 1431, 1784, "右侧可修改排序", "Arial");

  on("open", [this] { open_event(); });
  on("close", [this] { close_event(); });
  on("ue_color_change", [this](const rt::EventArgs& a) { ue_color_change(a.long_at(0)); });

  dw_1->on("constructor", [this] { dw_1->SetTransObject(sqlca); });
  // A click into the grid does nothing: the tree is what selects.
  dw_1->override_event("clicked", [] {});

  tv_1->on("selectionchanged", [this](const rt::EventArgs& a) { tv_1_selectionchanged(a.long_at(0), a.long_at(1)); });
  tv_1->on("clicked", [this](const rt::EventArgs& a) { tv_1_clicked(a.long_at(0)); });
  tv_1->on("endlabeledit", [this](const rt::EventArgs& a) { return tv_1_endlabeledit(a.long_at(0), a.at(1)); });
  tv_1->on("rightclicked", [this](const rt::EventArgs& a) { tv_1_rightclicked(a.long_at(0)); });
  tv_1->on("ue_dragdrop", [this](const rt::EventArgs& a) { tv_1_ue_dragdrop(a.long_at(0), a.long_at(1)); });

  cb_1->on("clicked", [this] { cb_1_clicked(); });
  cb_2->on("clicked", [this] { cb_2_clicked(); });
  cb_3->on("clicked", [this] { cb_3_clicked(); });
  cb_4->on("clicked", [this] { cb_4_clicked(); });
  cb_5->on("clicked", [this] { cb_5_clicked(); });
  cb_6->on("clicked", [this] { cb_6_clicked(); });
  cb_7->on("clicked", [this] { cb_7_clicked(); });
  cb_8->on("clicked", [this] { cb_8_clicked(); });
  st_4->on("doubleclicked", [this] { st_4_doubleclicked(); });
}

w_product_sort_fixed::~w_product_sort_fixed() = default;

// Start-up, rights and colours -------------------------------------------------------------

void w_product_sort_fixed::open_event() {
  dw_1->Retrieve();
  n_import = std::make_unique<host::n_cst_import_xls>();

  if (dw_1->RowCount() < 1) {
    sqlca.Execute("insert into product_sort_fixed (lvname, lvprt, sort) values (?, ?, ?)",
                  {kRootCategory, kTopParent, 1L});
    // A commit that fails has rolled the row back: the same failure.
    if (sqlca.SQLCode != 0 || sqlca.Commit() != 0) {
      sqlca.Rollback();
      tell(kInitFailed);
      return;
    }
    categories_changed_ = true;
    dw_1->Retrieve();
  }
  if (dw_1->RowCount() <= 0) return;

  copy_grid_to_tree_store(true);
  tv_1->wf_tv_init();
  tv_1->ExpandAll(tv_1->FindItem(rt::TreeNavigation::RootTreeItem, 0));

  m_r = rt::create<m_product_sort_fixed>();
  wf_purview_init();
}

void w_product_sort_fixed::wf_purview_init() {
  for (const auto& entry : i_st_purview) {
    const bool granted = entry.purview == "Y";
    if (entry.purviewname == host::kRightAdd) {
      cb_1->Enabled = granted;
      if (m_r && m_r->Item(1)) m_r->Item(1)->Enabled = granted;
    } else if (entry.purviewname == host::kRightEdit) {
      cb_2->Enabled = granted;
    } else if (entry.purviewname == host::kRightDelete) {
      cb_3->Enabled = granted;
    }
  }
}

void w_product_sort_fixed::ue_color_change(long al_new_bck_color) {
  gb_1->BackColor = al_new_bck_color;
  gb_2->BackColor = al_new_bck_color;
  gb_3->BackColor = al_new_bck_color;
  st_1->BackColor = al_new_bck_color;
  st_2->BackColor = al_new_bck_color;
  st_3->BackColor = al_new_bck_color;
  st_4->BackColor = al_new_bck_color;
}

// Tree and grid selection ----------------------------------------------------------------------

w_product_sort_fixed::ItemRights w_product_sort_fixed::item_rights(long handle) const {
  if (handle == 1) return {false, false};
  ItemRights rights;
  for (const auto& entry : i_st_purview) {
    if (entry.purview == "Y") continue;
    if (entry.purviewname == host::kRightEdit) rights.edit = false;
    if (entry.purviewname == host::kRightDelete) rights.del = false;
  }
  return rights;
}

void w_product_sort_fixed::tv_1_selectionchanged(long oldhandle, long newhandle) {
  if (newhandle <= 0) return;
  ii_handle = newhandle;
  const ItemRights rights = item_rights(newhandle);
  cb_2->Enabled = rights.edit;
  cb_3->Enabled = rights.del;
}

void w_product_sort_fixed::tv_1_clicked(long handle) {
  if (handle < 1) return;
  rt::TreeViewItem item;
  if (tv_1->GetItem(handle, item) != 1) return;
  const std::string name = item.Data.to_text();
  const long row = dw_1->Find(name_is("lvname", name), 1, dw_1->RowCount());
  dw_1->SelectRow(0, false);
  // No row holds the name: the grid shows no selection rather than all rows.
  if (row < 1) return;
  dw_1->SelectRow(row, true);
  dw_1->ScrollToRow(row);
}

void w_product_sort_fixed::copy_grid_to_tree_store(bool new_store) {
  if (new_store || !tv_1->ids_child) {
    auto store = std::make_unique<rt::DataStore>();
    store->DataObject = dw_1->DataObject.get();
    tv_1->ids_child = std::move(store);
  } else {
    tv_1->ids_child->Reset();
  }
  if (dw_1->RowCount() > 0)
    dw_1->RowsCopy(1, dw_1->RowCount(), rt::DwBuffer::Primary, *tv_1->ids_child, 1, rt::DwBuffer::Primary);
}

void w_product_sort_fixed::wf_snyc_type_dw() {
  if (dw_1->Retrieve() > 0) copy_grid_to_tree_store(false);
}

bool w_product_sort_fixed::item_label(long handle, std::string& label) const {
  rt::TreeViewItem item;
  if (handle <= 0 || tv_1->GetItem(handle, item) != 1) return false;
  label = item.Label;
  return true;
}

void w_product_sort_fixed::rebuild_tree() {
  std::string selected;
  const bool had_selection = item_label(ii_handle, selected);
  tv_1->DeleteItem(0);
  tv_1->wf_tv_init();
  tv_1->ExpandAll(tv_1->FindItem(rt::TreeNavigation::RootTreeItem, 0));
  // Handles were given out afresh: the old one may now name another category.
  const long found = had_selection ? tv_1->findtreeitem(false, selected) : -1;
  if (found > 0) {
    tv_1->SelectItem(found);
    ii_handle = found;
  } else {
    ii_handle = 0;
  }
}

bool w_product_sort_fixed::tree_store_matches_grid() const {
  const rt::DataView* store = tv_1->ids_child.get();
  if (store == nullptr || store->RowCount() != dw_1->RowCount()) return false;
  auto same = [](const rt::Value& a, const rt::Value& b) {
    return a.is_null() == b.is_null() && (a.is_null() || a.to_text() == b.to_text());
  };
  for (long r = 1; r <= dw_1->RowCount(); ++r)
    for (const char* column : {"lvname", "lvprt"})
      if (!same(store->GetItemString(r, column), dw_1->GetItemString(r, column))) return false;
  return true;
}

void w_product_sort_fixed::undo_and_show_stored() {
  sqlca.Rollback();
  show_stored();
}

void w_product_sort_fixed::show_stored() {
  // A read that fails with a lost connection is read again by the next
  // command, once the connection is made again.
  const long rows = dw_1->Retrieve();
  reread_pending_ = rows < 0;
  if (rows <= 0) return;
  // The same rows as before in a single user's failure: the tree keeps its
  // items; rows another user changed are shown as stored.
  const bool unchanged = tree_store_matches_grid();
  copy_grid_to_tree_store(false);
  if (!unchanged) rebuild_tree();
}

// The connection probe -----------------------------------------------------------------------------

bool w_product_sort_fixed::probe_connection() {
  rt::Value count(0L);
  sqlca.SelectInto(rt::Transaction::kProbeSql, {}, {&count});
  if (sqlca.SQLCode < 0 && host::f_re_connect() != 1) {
    host::f_showwarn(host::kReconnectFailed);
    return false;
  }
  // The grid lost its rows to a read that failed with the connection: it is
  // read on the new one before the command relies on it.
  if (reread_pending_) show_stored();
  return true;
}

// Adding and renaming ---------------------------------------------------------------------------------

void w_product_sort_fixed::cb_1_clicked() {
  if (!probe_connection()) return;
  dw_1->SetTransObject(sqlca);

  // The parent: the selected item, or the root when no shown item is selected.
  long parent_handle = ii_handle;
  std::string parent;
  rt::TreeViewItem item;
  if (ii_handle > 0 && tv_1->GetItem(ii_handle, item) == 1) {
    parent = item.Label;
  } else {
    parent = kRootCategory;
    parent_handle = tv_1->findtreeitem(false, kRootCategory);
    if (parent_handle < 1) parent_handle = 0;
  }

  // A read that fails ends the add before it writes anything: an unknown
  // count could add a second placeholder, an unknown highest code would
  // store the placeholder first.
  rt::Value placeholders(0L);
  if (sqlca.SelectInto("select count(1) from product_sort_fixed where lvname = ?", {kPlaceholderCategory},
                       {&placeholders}) < 0) {
    tell(kAddFailed);
    return;
  }
  if (placeholders.to_long() > 0) {
    tell(kPlaceholderExists);
    const long found = tv_1->findtreeitem(false, kPlaceholderCategory);
    if (found > 0) tv_1->SelectItem(found);
    return;
  }

  // The parent stays stored until the commit: another user who renamed or
  // deleted it already has overtaken the add.
  if (!lock_stored(parent)) {
    undo_and_show_stored();
    tell(kAddFailed);
    return;
  }

  // A long, not a 16-bit integer: order codes beyond 32767 are ordinary.
  rt::Value max_sort(0L);
  if (sqlca.SelectInto("select max(sort) from product_sort_fixed", {}, {&max_sort}) < 0) {
    undo_and_show_stored();
    tell(kAddFailed);
    return;
  }

  const long row = dw_1->InsertRow(0);
  dw_1->SetItem(row, "lvname", kPlaceholderCategory);
  dw_1->SetItem(row, "lvprt", parent);
  dw_1->SetItem(row, "sort", max_sort + rt::Value(1L));

  // Checked to its commit: the tree never shows a category that was not stored.
  if (dw_1->Update() == 1 && sqlca.Commit() == 0) {
    categories_changed_ = true;
    wf_snyc_type_dw();
    const long handle = tv_1->InsertItemLast(parent_handle, kPlaceholderCategory, rt::Value(kPlaceholderCategory), 1);
    tv_1->SelectItem(handle);
    is_label = kPlaceholderCategory;
    tv_1->EditLabels = true;
    tv_1->EditLabel(handle);
  } else {
    undo_and_show_stored();
    tell(kAddFailed);
  }
}

void w_product_sort_fixed::cb_2_clicked() {
  if (ii_handle == 1) {
    tell(kRenameRoot);
    return;
  }
  if (ii_handle <= 0) return;
  // A handle whose item is gone names no category.
  if (!item_label(ii_handle, is_label)) return;
  tv_1->EditLabels = true;
  tv_1->EditLabel(ii_handle);
}

long w_product_sort_fixed::tv_1_endlabeledit(long handle, const rt::Value& newtext) {
  if (handle <= 0) return 0;
  // The old name is the edited item's own label: after a refused edit the
  // user may go on to edit another item than the one is_label was taken from.
  // is_label itself stays what the last add or rename recorded.
  rt::TreeViewItem item;
  if (tv_1->GetItem(handle, item) != 1) return 1;
  const std::string old_label = item.Label;

  const std::string text = newtext.to_text();
  if (!newtext.is_null() && text.empty()) {
    rt::MessageBox(kMsgTitle, kEmptyName);
    return 1;
  }
  if (newtext.is_null() || text == old_label) {
    tv_1->EditLabels = false;
    return 0;
  }
  if (handle == 1 || old_label == kRootCategory) {
    tell(kRenameRoot);
    return 1;
  }
  if (!wf_typeedit(old_label, text)) return 1;
  tv_1->EditLabels = false;
  // The item's data names the category for the grid search of a later click.
  item.Label = text;
  item.Data = rt::Value(text);
  tv_1->SetItem(handle, item);
  return 0;
}

bool w_product_sort_fixed::wf_typeedit(const std::string& as_oldlabel, const std::string& as_newlabel) {
  if (!probe_connection()) return false;
  dw_1->SetTransObject(sqlca);
  const long n = dw_1->RowCount();
  if (n <= 0) {
    tell(kRenameFailed);
    return false;
  }
  if (dw_1->Find(name_is("lvname", as_newlabel), 1, n) > 0) {
    tell("类别:" + as_newlabel + " 已存在,请换一个类别名称 ");
    return false;
  }
  const long row = dw_1->Find(name_is("lvname", as_oldlabel), 1, n);
  if (row < 1) {
    dw_1->Retrieve();
    tell(kRenameFailed);
    return false;
  }

  // The category stays stored under its old name until the commit, so no
  // other user adds a child under the old name meanwhile; the children are
  // renamed in the stored rows, those added since the grid was read as well.
  bool ok = lock_stored_with_children(as_oldlabel) && dw_1->SetItem(row, "lvname", as_newlabel) == 1;
  if (ok) {
    sqlca.Execute("update product_sort_fixed set lvprt = ? where lvprt = ?", {as_newlabel, as_oldlabel});
    ok = sqlca.SQLCode >= 0;
  }
  if (ok) {
    sqlca.Execute("update Product_fixed set p_sort = ? where p_sort = ?", {as_newlabel, as_oldlabel});
    ok = sqlca.SQLCode >= 0;
  }
  // The category, its children and the assets are committed together or not
  // at all; a commit that fails has undone them, so it takes the failure
  // path too.
  if (ok && dw_1->Update() == 1 && sqlca.Commit() == 0) {
    categories_changed_ = true;
    wf_snyc_type_dw();
    return true;
  }
  undo_and_show_stored();
  tell(kRenameFailed);
  return false;
}

// Deleting ---------------------------------------------------------------------------------------------

void w_product_sort_fixed::cb_3_clicked() {
  if (!probe_connection()) return;
  dw_1->SetTransObject(sqlca);
  if (ii_handle == 1) {
    tell(kDeleteRoot);
    return;
  }
  if (ii_handle <= 0) return;
  std::string label;
  // The item was deleted before: its handle names no category any more.
  if (!item_label(ii_handle, label)) return;

  if (wf_find_label(label)) {
    tell(label + " 有子类别,不能删除,要先把子类删除 ");
    return;
  }
  if (rt::MessageBox("删除确认", "是否删除类别:" + label, rt::icon::Question, rt::buttons::YesNo, 2) != 1) return;

  const long row = dw_1->Find(name_is("lvname", label), 1, dw_1->RowCount());
  if (row < 1) {
    tell(kDeleteFailed);
    return;
  }
  // The grid may be older than the stored rows: the category's row stays
  // locked until the commit, so no other user adds a child under it
  // meanwhile, and a child stored since the grid was read stops the delete.
  const bool childless = lock_stored(label) && stored_children(label) == 0;
  if (childless && dw_1->DeleteRow(row) == 1 && dw_1->Update() == 1 && sqlca.Commit() == 0) {
    categories_changed_ = true;
    wf_snyc_type_dw();
    tv_1->DeleteItem(ii_handle);
  } else {
    undo_and_show_stored();
    tell(kDeleteFailed);
  }
}

bool w_product_sort_fixed::wf_find_label(const std::string& as_label) {
  const long n = dw_1->RowCount();
  return dw_1->Find(name_is("lvprt", as_label), 1, n) > 0;
}

// Moving -------------------------------------------------------------------------------------------------

void w_product_sort_fixed::tv_1_ue_dragdrop(long al_from, long al_to) {
  rt::TreeViewItem from_item, to_item;
  tv_1->GetItem(al_from, from_item);
  tv_1->GetItem(al_to, to_item);
  const std::string ls_from = from_item.Label;
  const std::string ls_to = to_item.Label;
  if (rt::Trim(ls_from).empty() || rt::Trim(ls_to).empty()) return;

  std::string ls_lvprt, ls_fromlvprt;
  const int from_read = stored_parent(ls_from, ls_lvprt);
  const int to_read = stored_parent(ls_to, ls_fromlvprt);
  const bool target_stored = to_read == 0;
  const int under_from = target_stored ? stored_ancestry(ls_from, ls_to) : 0;
  // A read that failed cannot tell whether the move keeps the tree whole.
  if (from_read < 0 || to_read < 0 || under_from < 0) {
    host::f_showerror("移动类别失败");
    return;
  }

  if (ls_lvprt == kTopParent) {
    tv_1->Drag(2);
    host::f_showwarn("顶级类别无法移动");
    return;
  }
  // Not only a direct child: under any descendant the branch would lose the root.
  if (ls_from == ls_fromlvprt || under_from == 1) {
    host::f_showwarn("无法将上级移动到自己的下级类别中");
    return;
  }
  if (ls_from == ls_to) return;
  // Another user renamed or deleted the target since the tree was built: the
  // tree then shows what is stored, so the same drop is not offered again.
  if (!target_stored) {
    show_stored();
    host::f_showerror("移动类别失败");
    return;
  }
  if (host::f_showask("确定将【" + ls_from + "】移动到【" + ls_to + "】吗？", 2) == 2) return;

  // Checked again on the rows it writes, locked: while the question was
  // open, another user may have made the move one that breaks the tree.
  bool moved = move_keeps_tree(ls_from, ls_to);
  if (moved) {
    sqlca.Execute("update product_sort_fixed set lvprt = ? where lvname = ?", {ls_to, ls_from});
    moved = sqlca.SQLCode == 0 && sqlca.SQLNRows == 1 && sqlca.Commit() == 0;
  }
  if (!moved) {
    undo_and_show_stored();
    host::f_showerror("移动类别失败");
    return;
  }
  categories_changed_ = true;

  dw_1->Retrieve();
  if (dw_1->RowCount() < 1) return;
  copy_grid_to_tree_store(true);
  rebuild_tree();
}

// Saving the grid ---------------------------------------------------------------------------------------------

void w_product_sort_fixed::cb_5_clicked() {
  if (!probe_connection()) return;
  dw_1->SetTransObject(sqlca);
  dw_1->AcceptText();

  const long rows = dw_1->RowCount();
  if (rows == 0) return;
  for (long i = 1; i <= rows; ++i) {
    const rt::Value lvname = dw_1->GetItemString(i, "lvname");
    const rt::Value lvprt = dw_1->GetItemString(i, "lvprt");
    if (lvname.is_null() || lvprt.is_null() || lvname.text().empty() || lvprt.text().empty()) {
      host::f_showwarn("第" + std::to_string(i) + "行类别编号是上级类别不能为空！");
      dw_1->ScrollToRow(i);
      return;
    }
    if (lvname.text() == lvprt.text()) {
      host::f_showwarn("第" + std::to_string(i) + "行类别编号与上级重复了，不能包括自己本身！");
      dw_1->ScrollToRow(i);
      return;
    }
  }

  if (dw_1->Find("lvprt='TOP'", 1, dw_1->RowCount()) < 1) {
    const long row = dw_1->InsertRow(0);
    dw_1->SetItem(row, "lvname", kRootCategory);
    dw_1->SetItem(row, "lvprt", kTopParent);
  }

  if (flag == "1") {
    sqlca.Execute("delete from product_sort_fixed");
    if (sqlca.SQLCode != 0) {
      sqlca.Rollback();
      host::f_showerror("删除旧类别失败");
      return;
    }
    // The table is empty now: every row of the grid is written anew, those
    // read before the import as much as the imported ones, so the table ends
    // up holding exactly the grid's rows.
    if (dw_1->DeletedCount() > 0) dw_1->RowsDiscard(1, dw_1->DeletedCount(), rt::DwBuffer::Delete);
    for (long i = 1; i <= dw_1->RowCount(); ++i)
      dw_1->SetItemStatus(i, 0, rt::DwBuffer::Primary, rt::DwItemStatus::NewModified);
  }

  // A failed commit is a failed save: the grid keeps the user's rows as they
  // were, ready to be saved again. A row that another user changed or
  // deleted since the grid was read is never written over, however often
  // the save is tried: the user is told to read the stored rows afresh.
  if (dw_1->Update(true, false) != 1 || sqlca.Commit() != 0) {
    const bool changed_by_other = dw_1->row_changed_since_retrieve();
    sqlca.Rollback();
    if (changed_by_other) {
      host::f_showwarn(fa::kRecordChangedByOther);
    } else {
      host::f_showerror("保存失败");
    }
    return;
  }
  categories_changed_ = true;
  if (host::gs_showmsg == "1") host::tell_done("保存成功");

  dw_1->Reset();
  dw_1->Retrieve();
  editflag = "0";
  flag = "";

  dw_1->Retrieve();
  if (dw_1->RowCount() == 0) return;
  copy_grid_to_tree_store(true);
  rebuild_tree();
}

// Spreadsheets, help and closing ---------------------------------------------------------------------------------

void w_product_sort_fixed::st_4_doubleclicked() { cb_7->Visible = true; }

void w_product_sort_fixed::cb_7_clicked() {
  const long li_ret = rt::require(n_import.get(), "n_import").uf_import(*dw_1, "sort");
  if (li_ret >= 1) {
    rt::MessageBox("", "导入数据完成，共计导入【" + std::to_string(li_ret) + "】条，请继续操作");
    // Only rows that came from the file make the next save replace the table.
    if (dw_1->RowCount() > 0) flag = "1";
  }
}

void w_product_sort_fixed::cb_6_clicked() {
  host::n_cst_dw2excel lnv_excel;
  std::string ls_pathname, ls_filename;
  const long ll_net = rt::GetFileSaveName("请选择文件", ls_pathname, ls_filename, "xls", "Excel文件(*.xls),*.xls");
  if (ll_net != 1) return;
  lnv_excel.of_settipswindow("w_tipsabc", "正在生成Excel文件,请稍候.....");
  lnv_excel.of_dw2excel(*dw_1, ls_pathname);
}

void w_product_sort_fixed::cb_8_clicked() { host::f_openhelp(kTitle); }

void w_product_sort_fixed::cb_4_clicked() { rt::Close(*this); }

void w_product_sort_fixed::close_event() {
  // Posted: the register reads the stored categories once this window is gone.
  if (!categories_changed_) return;
  if (rt::Window* sheet = host::find_sheet(fa::kRegisterSheetKey)) sheet->PostEvent("ue_getsort");
}

// The popup menu ----------------------------------------------------------------------------------------------------

void w_product_sort_fixed::tv_1_rightclicked(long handle) {
  if (handle <= 0) return;
  tv_1->SelectItem(handle);
  ii_handle = handle;
  // A start-up that ended early made no menu: there is nothing to show.
  if (!m_r) return;
  const ItemRights rights = item_rights(handle);
  m_r->Item(2)->Enabled = rights.edit;
  m_r->Item(3)->Enabled = rights.del;
  m_r->PopMenu(tv_1->X + tv_1->PointerX(), tv_1->Y + tv_1->PointerY());
}

}  // namespace categories
