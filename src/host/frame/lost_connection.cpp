// The host's part in a lost database connection (see lost_connection.h).
#include "host/frame/lost_connection.h"

#include <algorithm>
#include <optional>

#include "host/frame/functions.h"
#include "host/frame/globals.h"
#include "runtime/builtins/builtins_ui.h"
#include "runtime/core/application.h"
#include "runtime/core/window.h"

namespace host {

namespace {

// The losses of `sqlca` that the user has been told of (or its caller tells).
long g_told = 0;
// Whether kConnectionLost was told during the command that runs now.
bool g_told_in_command = false;
// Whether the box being shown tells stored work (tell_done).
bool g_telling_done = false;

bool loss_untold() { return sqlca.LostConnections() > g_told; }

// The commits of `sqlca` that stored work, and the modal windows open, when
// the user last had the turn.
long g_stored_at_turn = 0;
std::size_t g_modals_at_turn = 0;

bool stored_since_turn() { return sqlca.StoredCommits() > g_stored_at_turn; }

const char* loss_text() { return stored_since_turn() ? kConnectionLostAfterSave : kConnectionLost; }

std::size_t open_modal_windows() {
  const std::vector<rt::Window*> open = rt::Application::current().open_windows();
  return static_cast<std::size_t>(std::count_if(open.begin(), open.end(), [](rt::Window* w) { return w->is_response(); }));
}

// The user has the turn, unless the action closed the modal window whose
// loop delivered it: its opener's script goes on then, in the same command.
void note_turn(bool command_ended) {
  const std::size_t modals = open_modal_windows();
  const bool modal_closed = command_ended && rt::Application::current().in_dispatch() && modals < g_modals_at_turn;
  g_modals_at_turn = modals;
  if (!modal_closed) g_stored_at_turn = sqlca.StoredCommits();
}

std::optional<int> on_message_box(rt::MessageBoxRequest& request) {
  if (request.buttons != rt::buttons::OK) return std::nullopt;  // a question is asked as it is
  if (g_telling_done) return std::nullopt;  // the work is stored: the loss is told after it
  const bool about_the_loss = request.text == kConnectionLost || request.text == kConnectionLostAfterSave;
  if (!about_the_loss && stored_since_turn()) return std::nullopt;  // about the stored work: the loss follows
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
    request.icon = rt::icon::Exclamation;
  }
  request.text = loss_text();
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
  if (loss_untold()) f_showwarn(loss_text());
  g_told_in_command = false;
  note_turn(command_ended);
}

}  // namespace

void install_lost_connection_rules() {
  lost_connection_told();
  g_told_in_command = false;
  g_stored_at_turn = sqlca.StoredCommits();
  g_modals_at_turn = open_modal_windows();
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
