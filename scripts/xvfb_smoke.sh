#!/usr/bin/env bash
# Starts the program under a private X server (Xvfb) the way a person starts
# it, on a fresh data folder: it must create its SQLite database, show its
# main window with the category window opened from its menu, leave a picture
# of the screen that is not blank, and quit with 0 after closing its windows,
# also on a server that ends with its last client.
# A data folder whose settings name an unreachable PostgreSQL server must end
# the start with a non-zero code and one short line on stderr, and so must a
# start without a display or on a display that has no server.
#
# Usage: scripts/xvfb_smoke.sh path/to/fixed-assets
# Exit codes: 0 passed, 1 failed, 77 skipped (no xvfb-run on this machine).
set -uo pipefail

program=${1:?usage: xvfb_smoke.sh path/to/fixed-assets}
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb_smoke: xvfb-run is missing (package xvfb): skipped"
  exit 77
fi

tmp=$(mktemp -d)
terminating_server=
trap 'if [ -n "$terminating_server" ]; then kill "$terminating_server" 2>/dev/null; fi; rm -rf "$tmp"' EXIT
mkdir -m 700 "$tmp/runtime"
export XDG_RUNTIME_DIR="$tmp/runtime" QT_QPA_PLATFORM=xcb
# The settings of the data folder decide the engine, not the caller's.
unset FA_DATABASE

failed=0
fail() {
  echo "xvfb_smoke: FAIL: $*"
  failed=1
}

run() {
  xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
}

# 1. First start on a new data folder.
run --data "$tmp/data" --smoke-test --open 资产类别设置 --screenshot "$tmp/shot.png" \
  >"$tmp/out.txt" 2>"$tmp/err.txt"
code=$?
[ "$code" -eq 0 ] || fail "first start ended with $code: $(grep -v XDG_RUNTIME "$tmp/err.txt")"
[ -s "$tmp/data/fixed_assets.db" ] || fail "no database file in the data folder"
grep -q "Created the database" "$tmp/out.txt" || fail "the first start did not say that it created the database"
if [ ! -s "$tmp/shot.png" ]; then
  fail "no screen picture"
else
  # A PNG, and more than one colour's worth of data (a blank picture of this
  # size compresses to a few hundred bytes).
  [ "$(head -c 8 "$tmp/shot.png" | od -An -tx1 | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "the picture is no PNG"
  [ "$(stat -c %s "$tmp/shot.png")" -gt 10000 ] || fail "the picture is blank"
fi

# 2. Second start: the schema is there already.
run --data "$tmp/data" --smoke-test >"$tmp/out2.txt" 2>"$tmp/err2.txt"
code=$?
[ "$code" -eq 0 ] || fail "second start ended with $code"
if grep -q "Created the database" "$tmp/out2.txt"; then fail "the second start created the database again"; fi

# 2b. A list of platforms is tried in order: one whose display is missing
#     (Wayland here) gives way to the next, and the program starts.
env -u WAYLAND_DISPLAY QT_QPA_PLATFORM="wayland;xcb" xvfb-run -a -s "-screen 0 1280x800x24" "$program" \
  --data "$tmp/data" --smoke-test >"$tmp/out2b.txt" 2>"$tmp/err2b.txt"
code=$?
[ "$code" -eq 0 ] || fail "a start with the platforms \"wayland;xcb\" on an X display ended with $code: $(grep -v XDG_RUNTIME "$tmp/err2b.txt")"

# 2c. An X server that ends when its last client leaves (-terminate; one
#     that resets instead is Xvfb's default): the program's own question
#     whether the display answers must not leave it without a client before
#     Qt has connected. xvfb-run cannot start this server (it fails when the
#     server is gone before it stops it), so the script starts it itself;
#     -displayfd takes a free display and tells its number once it listens.
Xvfb -displayfd 3 -terminate -nolisten tcp -screen 0 1280x800x24 3>"$tmp/display2c.txt" 2>"$tmp/xvfb2c.txt" &
terminating_server=$!
for _ in $(seq 100); do
  [ -s "$tmp/display2c.txt" ] && break
  sleep 0.1
done
if [ -s "$tmp/display2c.txt" ]; then
  DISPLAY=":$(head -n1 "$tmp/display2c.txt")" "$program" --data "$tmp/data" --smoke-test \
    >"$tmp/out2c.txt" 2>"$tmp/err2c.txt"
  code=$?
  [ "$code" -eq 0 ] || fail "a start on an X server started with -terminate ended with $code: $(grep -v XDG_RUNTIME "$tmp/err2c.txt")"
else
  fail "Xvfb -terminate did not start: $(cat "$tmp/xvfb2c.txt")"
fi
kill "$terminating_server" 2>/dev/null
wait "$terminating_server" 2>/dev/null
terminating_server=

# 3. A server that cannot be reached: a clear end, no database text.
mkdir "$tmp/pg"
printf '[database]\ndbms=PostgreSQL\nconnect=host=127.0.0.1 port=1 dbname=assets user=assets connect_timeout=3\n' \
  >"$tmp/pg/config.ini"
run --data "$tmp/pg" --smoke-test >"$tmp/out3.txt" 2>"$tmp/err3.txt"
code=$?
[ "$code" -ne 0 ] || fail "a start without its database ended with 0"
grep -v XDG_RUNTIME "$tmp/err3.txt" >"$tmp/err3-own.txt"
[ "$(wc -l <"$tmp/err3-own.txt")" -eq 1 ] || fail "expected one line on stderr, got: $(cat "$tmp/err3-own.txt")"
if grep -qiE "refused|could not|port=1|user=assets" "$tmp/err3-own.txt"; then
  fail "the database's own text or the connection string reached stderr"
fi

# A start that cannot show a window: one line that says why and how to run
# under Xvfb, not Qt's advice to reinstall; it ends with 1 and creates
# nothing. Usage: refused_without_display CASE WHAT [env arguments...]
refused_without_display() {
  local case=$1 what=$2
  shift 2
  env "$@" "$program" --data "$tmp/$case" >"$tmp/out-$case.txt" 2>"$tmp/err-$case.txt"
  local code=$?
  [ "$code" -eq 1 ] || fail "a start $what ended with $code, not 1"
  grep -v XDG_RUNTIME "$tmp/err-$case.txt" >"$tmp/err-$case-own.txt"
  [ "$(wc -l <"$tmp/err-$case-own.txt")" -eq 1 ] || fail "expected one line $what, got: $(cat "$tmp/err-$case-own.txt")"
  grep -q "xvfb-run" "$tmp/err-$case-own.txt" || fail "the line $what does not say how to run under Xvfb"
  [ ! -e "$tmp/$case" ] || fail "a start $what made the data folder"
}

# 4. No display at all.
refused_without_display nodisplay "without a display" -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM

# 5. A display named but without a server behind it (a session that ended,
#    an Xvfb that stopped).
gone=990
while [ -e "/tmp/.X11-unix/X$gone" ] || [ -e "/tmp/.X$gone-lock" ]; do gone=$((gone + 1)); done
refused_without_display gonedisplay "on a display without a server" -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":$gone"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "xvfb_smoke: passed"
