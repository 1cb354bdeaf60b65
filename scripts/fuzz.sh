#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each for SECONDS, all of them or only
# the TARGETs named. Each starts from its seed corpus (fuzz/corpus/TARGET),
# the inputs that once crashed it (fuzz/regressions/TARGET) and what earlier
# runs on this machine added (build-fuzz/corpus/TARGET, kept for the next
# run). A crash fails the run and leaves the input in build-fuzz/crashes/.
# After the reply target, its inputs are fed to the Wireshark dissector
# (fuzz/dissect_replies.sh).
#
# Usage: scripts/fuzz.sh SECONDS [TARGET...]   (targets: reply request field_text)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVOLMAR_FUZZ=ON -DVOLMAR_SANITIZE=ON -DVOLMAR_LINK_ONLY=ON
cmake --build build-fuzz -j"$(nproc)"

# AddressSanitizer keeps 256 MB of freed memory aside to catch uses after
# free. An input frees far less than 4 MB, so 4 MB still catch a use after free
# within an input and across the inputs before it, and keeps a long run's
# memory flat and its allocations cheap.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=4}

# The longest input a target is given. A request input is pieces of at most
# 97 bytes sent one after the other, so 1024 bytes hold ten pieces or more
# (a longest frame twice over); longer inputs only repeat them, slower.
max_len() {
  case $1 in
    request) echo 1024 ;;
    *) echo 4096 ;;
  esac
}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in build-fuzz/fuzz/*_fuzzer; do targets+=("$(basename "$binary" _fuzzer)"); done
fi

mkdir -p build-fuzz/crashes build-fuzz/logs
passed=0
for name in "${targets[@]}"; do
  corpus=build-fuzz/corpus/$name
  log=build-fuzz/logs/$name.log
  mkdir -p "$corpus"
  seeds=(fuzz/corpus/"$name")
  [ -d fuzz/regressions/"$name" ] && seeds+=(fuzz/regressions/"$name")
  echo "fuzzing $name for ${seconds}s"
  if ! build-fuzz/fuzz/"$name"_fuzzer -max_total_time="$seconds" -max_len="$(max_len "$name")" \
      -timeout=10 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/crashes/"$name"- "$corpus" "${seeds[@]}" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $name failed; the input is in build-fuzz/crashes/, the whole log in $log"
    exit 1
  fi
  grep -E '^(Done|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb|new_units_added))' "$log"
  passed=$((passed + 1))
done
echo "fuzz: $passed passed, 0 failed"

# What the reply target grew goes to the Wireshark dissector too: a capture
# of every input and variations of them, read by tshark without a Lua error.
if [[ " ${targets[*]} " == *" reply "* ]] && command -v tshark >/dev/null; then
  reply_inputs=(build-fuzz/corpus/reply fuzz/corpus/reply)
  [ -d fuzz/regressions/reply ] && reply_inputs+=(fuzz/regressions/reply)
  fuzz/dissect_replies.sh build-fuzz/fuzz/reply_capture wireshark/volmar50.lua 5000 "${reply_inputs[@]}"
fi
