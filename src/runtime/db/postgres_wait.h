// Waiting for the PostgreSQL server, never without a bound.
//
// libpq's own calls (PQexec, PQgetResult, PQconnectdb) wait in poll() for as
// long as the server keeps the connection open, and a server process that
// is stopped or paused keeps it open for ever: neither its statement_timeout
// nor the kernel's keepalives can end that wait. So the driver runs libpq
// without blocking and every wait happens here, on the connection's socket,
// until a deadline. What to do when it passes (give the connection up) is
// the driver's: these functions only wait and report. A wait that lasts
// longer than a moment is told to the front end (wait_notice.h).
#pragma once

#include <chrono>

typedef struct pg_conn PGconn;

namespace rt::pg_wait {

using Clock = std::chrono::steady_clock;

enum class Outcome {
  kDone,      // what was waited for is there
  kTimedOut,  // the deadline passed first
  kBroken,    // libpq found the connection broken (PQerrorMessage says how)
};

// Drives a connection begun with PQconnectStart(Params) to its end. kDone
// when PQstatus is CONNECTION_OK.
Outcome connect(PGconn* conn, Clock::time_point deadline);

// Sends everything libpq holds for the server, reading what the server
// sends meanwhile so that neither side waits for the other.
Outcome flush(PGconn* conn, Clock::time_point deadline);

// Flushes, then waits until PQgetResult can answer without blocking.
Outcome await_result(PGconn* conn, Clock::time_point deadline);

// Whether the server ended the connection while no command was under way
// (its last message and the end of the stream wait on the socket). Reads
// without waiting; false when nothing says so.
bool ended_while_idle(PGconn* conn);

}  // namespace rt::pg_wait
