#!/usr/bin/env bash
# The README's first command: installs what is needed on Debian 12, builds the
# demo and starts it: the console on two simulated terminals behind
# pseudo-terminals, with the "Simulated terminal" window beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: no display; start it from a desktop session" >&2
  exit 1
fi

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target volmar50-demo -j"$(nproc)"
exec build/demo/volmar50-demo
