// Dialog library entry points: no-ops, for the reason in the header.
#include "host/services/chg_comm_dlg.h"

namespace host {

long StartChgCommDlg() { return 1; }
long StopChgCommDlg() { return 1; }

}  // namespace host
