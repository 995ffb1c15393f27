#!/usr/bin/env bash
# Builds, starts a private PostgreSQL server, runs every test on SQLite and on
# PostgreSQL, and always stops the server and removes its folder afterwards.
#
# Usage: scripts/test.sh [--sanitize]
#   --sanitize  builds into build-sanitize with AddressSanitizer and
#               UndefinedBehaviorSanitizer (no benchmarks) and runs the suite
#               there: any report fails the test that made it. Leaks that the
#               platform's own libraries keep (D-Bus, fontconfig, X11) are
#               suppressed by library name in scripts/lsan.supp.
#
# The server lives in a temporary folder and listens only on a socket inside
# that folder, which no other user can enter: it trusts whoever reaches it,
# so it must not listen on any network address, not even 127.0.0.1 (it runs
# as the postgres user when we are root). It exists for this run alone. Each
# PostgreSQL test makes a schema of its own, so the tests run in parallel.
set -euo pipefail

cd "$(dirname "$0")/.."

build="build"
case "${1:-}" in
  "") ;;
  --sanitize) build="build-sanitize" ;;
  *)
    echo "usage: scripts/test.sh [--sanitize]" >&2
    exit 2
    ;;
esac

scripts/setup.sh

if [ "$build" = "build-sanitize" ]; then
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFA_SANITIZE=ON -DFA_BUILD_BENCH=OFF
  cmake --build build-sanitize
  # intercept_tls_get_addr=0: this compiler's runtime takes a thread-local
  # block that the C library allocated with malloc for a library loaded
  # later (libjpeg, loaded with Qt's JPEG plugin when a PDF page holds a
  # picture) for one with an older glibc's header whenever the block starts
  # 16 bytes into a page, reads a bogus range from before it, and the leak
  # check's tracer dies on it at exit. Those blocks and the table that
  # points at them are ordinary heap blocks reached from the thread's own
  # storage, so the leak check still sees what they hold.
  export ASAN_OPTIONS="detect_leaks=1:check_initialization_order=1:strict_init_order=1:intercept_tls_get_addr=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
fi

pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
if [ -z "$pg_bin" ] || [ ! -x "$pg_bin/initdb" ]; then
  echo "test: no PostgreSQL server binaries under /usr/lib/postgresql" >&2
  exit 1
fi

tests_pid=""
work=""
as_pg=()
pg() { (cd "$work" && "${as_pg[@]}" "$@"); }

cleanup() {
  # Tests still running (the run was interrupted) go first, with their children.
  if [ -n "$tests_pid" ]; then kill -TERM -- "-$tests_pid" 2>/dev/null || true; fi
  if [ -n "$work" ] && [ -f "$work/data/postmaster.pid" ]; then
    pg "$pg_bin/pg_ctl" -D "$work/data" -m fast -w -t 30 stop >/dev/null 2>&1 ||
      pg "$pg_bin/pg_ctl" -D "$work/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
  if [ -n "$work" ]; then rm -rf "$work"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Under /tmp whatever TMPDIR says: the socket's path must stay short, and
# the postgres user must be able to reach the folder.
work=$(mktemp -d /tmp/fa-test-pg.XXXXXX)

# The server refuses to run as root: as root it runs as the postgres user.
if [ "$(id -u)" -eq 0 ]; then
  chown postgres: "$work"
  as_pg=(runuser -u postgres --)
fi

pg "$pg_bin/initdb" -D "$work/data" -E UTF8 --locale=C.UTF-8 -A trust -U fa_test >/dev/null

# The port only names the socket file inside our own folder.
port=$((20000 + RANDOM % 40000))
if ! pg "$pg_bin/pg_ctl" -D "$work/data" -l "$work/server.log" -w -t 60 \
    -o "-c listen_addresses= -p $port -k $work -c fsync=off -c full_page_writes=off -c max_connections=200" \
    start >/dev/null; then
  echo "test: the PostgreSQL test server did not start" >&2
  cat "$work/server.log" >&2 || true
  exit 1
fi
pg "$pg_bin/createdb" -h "$work" -p "$port" -U fa_test fa_test
export FA_TEST_PG="host=$work port=$port user=fa_test dbname=fa_test"
echo "test: PostgreSQL $("$pg_bin/postgres" --version | awk '{print $3}') on $work"

# A test that hangs fails after five minutes instead of holding the run. The
# tests run in a process group of their own, in the background, so that an
# interrupt is handled at once (bash runs a trap only between commands) and
# the cleanup can end them all before it stops the server.
setsid ctest --test-dir "$build" --output-on-failure --timeout 300 -j"$(nproc)" &
tests_pid=$!
status=0
wait "$tests_pid" || status=$?
tests_pid=""
exit "$status"
