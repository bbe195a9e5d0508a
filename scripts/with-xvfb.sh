#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command under a private Xvfb server and returns the command's exit
# status. The server picks a free display number itself (-displayfd) and
# takes it with its lock file, so any number of these can start at once
# (other test programs, other checkouts on the same machine) without two of
# them racing for the same display the way `xvfb-run -a` does.
# Usage: with-xvfb.sh [-s "server arguments"] command [arguments...]
set -euo pipefail
server_args=()
if [ "${1:-}" = "-s" ]; then
  read -r -a server_args <<<"$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "usage: $0 [-s \"server arguments\"] command [arguments...]" >&2; exit 2; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/kavio-xvfb.XXXXXX")
xpid=
cleanup() {
  if [ -n "$xpid" ]; then
    kill "$xpid" 2>/dev/null || true
    wait "$xpid" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

mkfifo "$dir/display"
Xvfb -displayfd 3 -nolisten tcp "${server_args[@]}" 3>"$dir/display" >"$dir/log" 2>&1 &
xpid=$!
# The server writes its display number once it accepts connections; if it
# dies first the pipe closes and the read fails.
display=
read -r -t 120 display <"$dir/display" || true
if [ -z "$display" ]; then
  echo "Xvfb did not start:" >&2
  cat "$dir/log" >&2
  exit 1
fi
status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
