#!/usr/bin/env bash
# Builds the console and measures it against a simulated terminal over
# pseudo-terminals (takes about ten minutes, eight of them the test plan's
# rounds). Names given (firmware, eeprom, exchanges, monitoring, monitor, capture, crc)
# measure those figures of the console alone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target volmar50-bench volmar50-records-bench volmar50-line-bench volmar50-plan-bench volmar50-station-bench volmar50-yield-bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/volmar50-bench "$@"
build/bench/volmar50-records-bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/volmar50-line-bench
build/bench/volmar50-plan-bench
build/bench/volmar50-station-bench
build/bench/volmar50-yield-bench
