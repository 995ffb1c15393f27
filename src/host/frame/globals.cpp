// The host's global variables and their defaults. The defaults are chosen so
// that a fresh install works without any config.ini: photos in the database,
// sheets that query at once, the administrator logged in.
#include "host/frame/globals.h"

#include "host/frame/functions.h"
#include "host/frame/settings.h"

namespace host {

NullableText gs_path;
NullableText gs_sysdir;
NullableText gs_cuserid;
NullableText gs_fast;
NullableText gs_userpic;
NullableText gs_photo;
NullableText gs_softtype;
NullableText gs_sharemb;
NullableText gs_photoserverurl;
long gl_photoserverport = 0;
NullableText gs_softusername;
NullableText gs_lockcolor;
NullableText gs_ico;
NullableText gs_qtynum;
NullableText gs_pricenum;
NullableText gs_totalnum;
NullableText gs_company;
NullableText gs_isshowhelp;
NullableText gs_showmsg;
NullableText gs_helppath;
str_num gst_num;
st_userinfo g_st_userinfo;

rt::Transaction sqlca;

rt::ObjectRef<MainWindow> w_main;
rt::ObjectRef<MainWindow> g_window_mdi;

namespace {

// The settings start out at their defaults even before anything calls
// reset_globals, so a test or a tool that never loads settings still works.
const bool kDefaultsApplied = [] {
  apply_default_settings();
  set_current_user(NullableText(kAdministrator), kAdministrator);
  return true;
}();

}  // namespace

void reset_globals() {
  (void)kDefaultsApplied;
  apply_default_settings();
  apply_default_photo_options();
  set_current_user(NullableText(kAdministrator), kAdministrator);
  set_clock("");
}

void set_current_user(const NullableText& userid, std::string username) {
  gs_cuserid = userid;
  g_st_userinfo.userid = userid;
  g_st_userinfo.username = username.empty() ? userid.str() : std::move(username);
}

}  // namespace host
