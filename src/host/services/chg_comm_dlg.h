// The hooks that the module puts around its file dialogs: the dialog service
// `n_chgcommdlg` and the entry points of the optional dialog library
// (`StartChgCommDlg`, `StopChgCommDlg`).
//
// They do nothing here: the front end's file dialogs already look and behave
// as the desktop wants, so there is nothing to change while they are open.
// Each call answers 1, success.
#pragma once

namespace host {

class n_chgcommdlg {
 public:
  long uf_open() { return 1; }
  long uf_close() { return 1; }
};

long StartChgCommDlg();
long StopChgCommDlg();

}  // namespace host
