#!/usr/bin/env bash
# Runs a program against an X server of its own: starts Xvfb on a free
# display, waits until it answers, runs the program there and stops the
# server again, whatever the program's outcome.
set -euo pipefail

dir=$(mktemp -d)
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$dir"' EXIT

for _ in $(seq 200); do
  [ -s "$dir/display" ] && break
  kill -0 "$xvfb" 2>/dev/null || { cat "$dir/xvfb.log" >&2; exit 1; }
  sleep 0.05
done
display=":$(head -n 1 "$dir/display")"
for _ in $(seq 200); do
  xdpyinfo -display "$display" >/dev/null 2>&1 && break
  sleep 0.05
done

DISPLAY=$display "$@"
