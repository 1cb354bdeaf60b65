#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for a bounded time, starting from
# its seed corpus and the inputs that once crashed it. A crash fails the run
# and leaves the input in build-fuzz/crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOLMAR_FUZZ=ON -DVOLMAR_SANITIZE=ON -DVOLMAR_LINK_ONLY=ON
cmake --build build-fuzz -j"$(nproc)"

mkdir -p build-fuzz/crashes
passed=0
for target in build-fuzz/fuzz/*_fuzzer; do
  name=$(basename "$target" _fuzzer)
  work=$(mktemp -d)
  seeds=(fuzz/corpus/"$name")
  [ -d fuzz/regressions/"$name" ] && seeds+=(fuzz/regressions/"$name")
  echo "fuzzing $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/crashes/"$name"- "$work" "${seeds[@]}" 2>&1 | tail -n 12
  rm -rf "$work"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"
