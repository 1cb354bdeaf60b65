#!/usr/bin/env bash
# Feeds the reply target's inputs to the Wireshark dissector: writes the line
# of every run (and variations, up to COUNT runs) into one capture with
# reply_capture, reads it with tshark and the dissector, and fails on any
# error other than a frame marked malformed (a Lua error, a dissector bug).
#
# Usage: fuzz/dissect_replies.sh REPLY_CAPTURE DISSECTOR COUNT INPUT...
set -euo pipefail
reply_capture=$1
dissector=$2
count=$3
shift 3

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
"$reply_capture" "$scratch/replies.pcapng" --count "$count" "$@"
status=0
tshark -n -r "$scratch/replies.pcapng" -X lua_script:"$dissector" -V \
  >"$scratch/tree.txt" 2>"$scratch/errors.txt" || status=$?
grep -v 'Running as user "root"' "$scratch/errors.txt" >"$scratch/stderr.txt" || true

packets=$(grep -c '^Frame [0-9]' "$scratch/tree.txt" || true)
errors=$(grep -c -E 'Lua Error|Dissector bug|dissector bug' "$scratch/tree.txt" || true)
malformed=$(grep -c 'Expert Info (Error/Malformed)' "$scratch/tree.txt" || true)
echo "dissect: $packets packets, $malformed marked malformed, $errors errors"
if [ "$status" -ne 0 ] || [ -s "$scratch/stderr.txt" ] || [ "$errors" -ne 0 ] || [ "$packets" -lt "$count" ]; then
  cat "$scratch/stderr.txt"
  grep -m 20 -B 30 -E 'Lua Error|Dissector bug|dissector bug' "$scratch/tree.txt" || true
  echo "dissect: failed (tshark exit $status)"
  exit 1
fi
