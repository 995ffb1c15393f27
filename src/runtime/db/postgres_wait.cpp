// Bounded waits on a libpq connection's socket (see postgres_wait.h).
#include "runtime/db/postgres_wait.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "runtime/db/wait_notice.h"

namespace rt::pg_wait {

namespace {

// Waits until the socket is ready for `events` or the deadline passes,
// telling the front end once the wait has lasted a moment. On true, `ready`
// holds what poll() found (an error or hang-up included: libpq then reports
// it when it reads).
bool wait_socket(PGconn* conn, short events, Clock::time_point deadline, WaitNotice& notice, short& ready) {
  for (;;) {
    notice.still_waiting();
    const Clock::time_point now = Clock::now();
    if (now >= deadline) return false;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(notice.wake_by(deadline) - now).count();
    pollfd watched{PQsocket(conn), events, 0};
    if (watched.fd < 0) {
      ready = POLLERR;
      return true;
    }
    const int found = ::poll(&watched, 1, left > INT_MAX ? INT_MAX : static_cast<int>(std::max<long long>(left, 0)));
    if (found > 0) {
      ready = watched.revents;
      return true;
    }
    if (found < 0 && errno != EINTR) {
      ready = POLLERR;
      return true;
    }
  }
}

Outcome flush(PGconn* conn, Clock::time_point deadline, WaitNotice& notice) {
  for (;;) {
    const int left = PQflush(conn);
    if (left == 0) return Outcome::kDone;
    if (left < 0) return Outcome::kBroken;
    short ready = 0;
    if (!wait_socket(conn, POLLIN | POLLOUT, deadline, notice, ready)) return Outcome::kTimedOut;
    if ((ready & POLLIN) != 0 && PQconsumeInput(conn) == 0) return Outcome::kBroken;
  }
}

}  // namespace

Outcome connect(PGconn* conn, Clock::time_point deadline) {
  if (conn == nullptr || PQstatus(conn) == CONNECTION_BAD) return Outcome::kBroken;
  // Right after PQconnectStart libpq waits to write, as after a poll that
  // answered PGRES_POLLING_WRITING. The socket may change between polls
  // (another address of the host), so it is asked for each time.
  PostgresPollingStatusType state = PGRES_POLLING_WRITING;
  WaitNotice notice;
  for (;;) {
    switch (state) {
      case PGRES_POLLING_OK:
        return Outcome::kDone;
      case PGRES_POLLING_FAILED:
        return Outcome::kBroken;
      case PGRES_POLLING_READING:
      case PGRES_POLLING_WRITING: {
        short ready = 0;
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        if (!wait_socket(conn, events, deadline, notice, ready)) return Outcome::kTimedOut;
        break;
      }
      default:
        break;
    }
    state = PQconnectPoll(conn);
  }
}

Outcome flush(PGconn* conn, Clock::time_point deadline) {
  WaitNotice notice;
  return flush(conn, deadline, notice);
}

Outcome await_result(PGconn* conn, Clock::time_point deadline) {
  WaitNotice notice;
  if (const Outcome sent = flush(conn, deadline, notice); sent != Outcome::kDone) return sent;
  while (PQisBusy(conn)) {
    short ready = 0;
    if (!wait_socket(conn, POLLIN, deadline, notice, ready)) return Outcome::kTimedOut;
    if (PQconsumeInput(conn) == 0) return Outcome::kBroken;
  }
  return Outcome::kDone;
}

bool ended_while_idle(PGconn* conn) {
  // A few rounds: the server's last message and the end of the stream may
  // come in two reads.
  for (int round = 0; round < 4; ++round) {
    if (PQstatus(conn) != CONNECTION_OK) return true;
    pollfd watched{PQsocket(conn), POLLIN, 0};
    if (watched.fd < 0) return true;
    if (::poll(&watched, 1, 0) <= 0) return false;
    if (PQconsumeInput(conn) == 0) return true;
  }
  return PQstatus(conn) != CONNECTION_OK;
}

}  // namespace rt::pg_wait
