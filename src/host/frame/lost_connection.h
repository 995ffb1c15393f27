// The host's part in a database connection that goes away.
//
// The transaction object notices a lost connection, gives every wait on the
// server a bound and makes the connection again only between transactions
// (runtime/db/transaction.h). What is left is the host's, in one place for
// every screen:
//   - The user's turn (a command has ended, a modal window waits for input)
//     lets `sqlca` connect again before the next call. A command that ended
//     with its connection lost gives up the work that went with it (a
//     rollback), so that nothing of it holds up the next command. A
//     transaction that only read ends there: an idle program holds nothing
//     on a shared server; one that holds a write or a lock stays as its
//     command left it.
//   - A box or dialog shown in the middle of a command (a question, a file
//     dialog, a message before the command goes on) ends a transaction that
//     only read, and nothing more: no new connection, no rollback, no word
//     of a loss, which the command meets and tells itself.
//   - A command that failed because the connection was lost says
//     kConnectionLost, not its own failure text, which would suggest that the
//     data is wrong: a message that asks nothing, shown while a lost
//     connection is untold, says kConnectionLost instead. A command that
//     failed without a word (a query whose retrieve failed) has it told when
//     it ends. It is told once per command: what the command says after
//     that while the connection is still gone is not shown.
//   - A text that says the command's work is stored (tell_done) is never
//     replaced nor left out: the work is there, whatever happened to the
//     connection after its commit (a re-read that lost it). An untold loss
//     is told after it, when the command ends.
//   - Once the command has stored work (a commit of `sqlca` that held a
//     write or a lock, since the user last had the turn; not a scratch
//     commit, whose rows are the program's own), a loss is told as
//     kConnectionLostAfterSave, never as the bare kConnectionLost, which
//     would have the user enter the work again; and what the command says
//     itself after that work (a file copy that failed, the photo server's
//     answer) is shown as it is, the loss told after it. A modal window
//     that its own action closed gives the turn back to its opener's
//     script, not to the user: what its command stored stays the opener's
//     (a list read again once the window returns).
//   - The callers of f_re_connect tell the outcome of their own reconnect:
//     the losses before it count as told.
#pragma once

#include <string_view>

namespace host {

// The module's text for a connection lost in the middle of a command, byte
// for byte.
inline constexpr const char* kConnectionLost = "网络连接中断，请重试";
// The same loss told after the command stored its work (a read after the
// commit lost it): the work is there, what is shown of it is not.
inline constexpr const char* kConnectionLostAfterSave = "已保存，但网络连接中断，列表未能刷新，请重新查询";
// The module's text for a connection that could not be made again when a
// save probed it first, byte for byte.
inline constexpr const char* kReconnectFailed = "连接服务器失败！";

// Installs the rules above for `sqlca` (the runtime's hooks of the user's
// turn and of message boxes); what was lost so far counts as told.
void install_lost_connection_rules();

// Tells, as f_showinfo does, that the running command's work is stored or
// done ("保存成功", "更改完成", an import's count): shown as it is, whatever
// the connection did after the commit. Answers 1.
int tell_done(std::string_view text);

// The losses of `sqlca` so far count as told: the caller tells the user
// itself what became of the connection.
void lost_connection_told();

}  // namespace host
