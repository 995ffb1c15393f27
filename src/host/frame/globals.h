// The host's global variables: the settings the module reads (`gs_*`, `gl_*`,
// `gst_num`), the current user (`gs_cuserid`, `g_st_userinfo`), the one
// transaction object `sqlca` and the main window (`w_main`, `g_window_mdi`).
//
// They keep the names the module's scripts use, so `host::gs_fast == "1"` reads
// like the script it comes from. A text setting can also have no value at all
// (the key is missing from config.ini): several screens treat "no value"
// differently from an empty text, so text settings are NullableText, a
// std::string that also remembers being null. Null reads as "".
//
// settings.h fills them from config.ini; reset_globals() puts every one back to
// its default, which tests call before each case. Nothing here touches the
// database or the screen.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/object.h"
#include "runtime/db/transaction.h"
#include "runtime/values/value.h"

namespace host {

// A text with a null state. It is a std::string (null holds ""), so it passes
// wherever a text is expected and compares and concatenates like one; a null
// compares equal to "" that way, so a script that tells the two apart asks
// is_null() first. Assigning a text makes it non-null.
class NullableText : public std::string {
 public:
  NullableText() = default;  // null
  explicit NullableText(std::string text) : std::string(std::move(text)), null_(false) {}
  explicit NullableText(const char* text) : std::string(text), null_(false) {}
  explicit NullableText(std::nullopt_t) {}

  NullableText& operator=(std::string text) {
    std::string::operator=(std::move(text));
    null_ = false;
    return *this;
  }
  NullableText& operator=(const char* text) { return *this = std::string(text); }
  NullableText& operator=(std::string_view text) { return *this = std::string(text); }
  NullableText& operator=(std::nullopt_t) {
    set_null();
    return *this;
  }

  bool is_null() const { return null_; }
  void set_null() {
    clear();
    null_ = true;
  }
  const std::string& str() const { return *this; }
  // The runtime's value: a text, or null.
  rt::Value value() const { return null_ ? rt::Value() : rt::Value(str()); }

 private:
  bool null_ = true;
};

// Number settings: places to which amounts are rounded.
struct str_num {
  long d_qty = 2;    // quantities
  long d_price = 2;  // unit prices
  long d_total = 2;  // money amounts
};

// The current user as the host keeps it; `userid` equals gs_cuserid.
struct st_userinfo {
  NullableText userid;
  std::string username;
};

inline constexpr const char* kAdministrator = "管理员";

// ------------------------------------------------------------------ settings
// See docs/settings.md for the config.ini key and default of each.
extern NullableText gs_path;             // the program (data) folder, ending in "/"
extern NullableText gs_sysdir;           // the system folder of the picture viewer, ending in "/"
extern NullableText gs_cuserid;          // the current user's id
extern NullableText gs_fast;             // "1": sheets query at once when opened
extern NullableText gs_userpic;          // "0": no photos loaded; "1": photo panel shown
extern NullableText gs_photo;            // "0" photo in the database, "1" path only, else none
extern NullableText gs_softtype;         // "1": the internet edition (photo server)
extern NullableText gs_sharemb;          // "1" or null: print layouts of the administrator apply
extern NullableText gs_photoserverurl;   // the photo server's address
extern long gl_photoserverport;          // the photo server's port
extern NullableText gs_softusername;     // the account on the photo server
extern NullableText gs_lockcolor;        // background colour of locked fields, as a number text
extern NullableText gs_ico;              // folder of the toolbar pictures, ending in "/"
extern NullableText gs_qtynum;           // edit mask of quantities and rates
extern NullableText gs_pricenum;         // edit mask of unit prices
extern NullableText gs_totalnum;         // edit mask of money amounts
extern NullableText gs_company;          // company name on printed sheets
extern NullableText gs_isshowhelp;       // "1": help comes as a popup menu
extern NullableText gs_showmsg;          // "1": silent successes are reported
extern NullableText gs_helppath;         // folder of the help pages, ending in "/"
extern str_num gst_num;
extern st_userinfo g_st_userinfo;

// The one transaction object every statement and data view uses.
extern rt::Transaction sqlca;

class MainWindow;
// The main window, also the frame window: null while none is open.
extern rt::ObjectRef<MainWindow> w_main;
extern rt::ObjectRef<MainWindow> g_window_mdi;

// Every setting back to its default, the user back to the administrator, the
// clock back to the system's. Leaves sqlca and the windows alone.
void reset_globals();

// Makes `userid` the current user (gs_cuserid and g_st_userinfo); a null id
// means a start without a user.
void set_current_user(const NullableText& userid, std::string username = {});

}  // namespace host
