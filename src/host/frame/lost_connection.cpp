// The host's part in a lost database connection (see lost_connection.h).
#include "host/frame/lost_connection.h"

#include <optional>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/application.h"

namespace host {

namespace {

// The losses of `sqlca` that the user has been told of (or its caller tells).
long g_told = 0;
// Whether kConnectionLost was told during the command that runs now.
bool g_told_in_command = false;
// Whether the box being shown tells stored work (tell_done).
bool g_telling_done = false;

bool loss_untold() { return sqlca.LostConnections() > g_told; }

std::optional<int> on_message_box(rt::MessageBoxRequest& request) {
  if (request.buttons != rt::buttons::OK) return std::nullopt;  // a question is asked as it is
  if (g_telling_done) return std::nullopt;  // the work is stored: the loss is told after it
  const bool about_the_loss = request.text == kConnectionLost;
  if (!about_the_loss && !loss_untold()) {
    // What the command says after the loss was told, while the connection
    // is still gone, is about the same failure.
    if (g_told_in_command && !sqlca.IsConnected()) return 1;
    return std::nullopt;
  }
  g_told = sqlca.LostConnections();
  if (g_told_in_command) return 1;
  g_told_in_command = true;
  if (!about_the_loss) {
    // As f_showwarn shows it where the module tells it itself.
    request.title = "警告";
    request.text = kConnectionLost;
    request.icon = rt::icon::Exclamation;
  }
  return std::nullopt;
}

void on_user_turn(rt::UserTurn turn) {
  // A box in the middle of a command: its work, and a loss it met, stay the
  // command's own to finish and tell.
  if (turn == rt::UserTurn::Answer) return sqlca.EndReadOnlyTransaction();
  const bool command_ended = turn == rt::UserTurn::CommandEnded;
  if (command_ended && sqlca.IsInUse() && !sqlca.IsConnected()) sqlca.Rollback();
  sqlca.EndReadOnlyTransaction();
  sqlca.AllowReconnect();
  if (loss_untold()) f_showwarn(kConnectionLost);
  g_told_in_command = false;
}

}  // namespace

void install_lost_connection_rules() {
  lost_connection_told();
  g_told_in_command = false;
  rt::set_message_box_hook(on_message_box);
  rt::Application::set_user_turn_hook(on_user_turn);
}

int tell_done(std::string_view text) {
  g_telling_done = true;
  struct Reset {
    ~Reset() { g_telling_done = false; }
  } reset;
  return f_showinfo(text);
}

void lost_connection_told() { g_told = sqlca.LostConnections(); }

}  // namespace host
