#!/usr/bin/env bash
# Starts the program without any display the way a person mistypes it: with
# --help it prints its usage on stdout and ends with 0; with an argument it
# does not know, or an option that lacks its value, it prints the usage on
# stderr and ends with 2. Qt must not be reached (it would abort without a
# display, exit 134).
#
# Usage: scripts/arguments_check.sh path/to/fixed-assets
# Exit codes: 0 passed, 1 failed.
set -uo pipefail

program=${1:?usage: arguments_check.sh path/to/fixed-assets}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

failed=0
fail() {
  echo "arguments_check: FAIL: $*"
  failed=1
}

# No display of any kind, and the X11 platform asked for explicitly.
run() {
  env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$tmp" \
    "$program" "$@" >"$tmp/out.txt" 2>"$tmp/err.txt"
}

run --help
code=$?
[ "$code" -eq 0 ] || fail "--help ended with $code"
grep -q "^usage: fixed-assets" "$tmp/out.txt" || fail "--help printed no usage on stdout"
[ ! -s "$tmp/err.txt" ] || fail "--help wrote to stderr: $(cat "$tmp/err.txt")"

for args in "--bogus" "--data" "stray" "--open 资产类别设置" "--data $tmp/data --user"; do
  # shellcheck disable=SC2086
  run $args
  code=$?
  [ "$code" -eq 2 ] || fail "'$args' ended with $code, not 2"
  grep -q "^usage: fixed-assets" "$tmp/err.txt" || fail "'$args' printed no usage on stderr"
  [ ! -s "$tmp/out.txt" ] || fail "'$args' wrote to stdout"
done
[ ! -e "$tmp/data" ] || fail "a refused start made its data folder"

if [ "$failed" -ne 0 ]; then exit 1; fi
echo "arguments_check: passed"
