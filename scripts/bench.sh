#!/usr/bin/env bash
# Builds the console and measures it against a simulated terminal over
# pseudo-terminals (takes about two minutes). Names given (firmware, eeprom,
# exchanges, monitoring, monitor, crc) measure those figures alone.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target volmar50-bench volmar50-records-bench volmar50-line-bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/volmar50-bench "$@"
build/bench/volmar50-records-bench
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} build/bench/volmar50-line-bench
