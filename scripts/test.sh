#!/usr/bin/env bash
# Sets everything up and runs every test: installs the packages, builds the
# console with warnings as errors and runs the whole suite, builds the Debian
# package as the README says (a Release build with warnings as errors) and
# checks it, then builds the Qt-free layers again under AddressSanitizer and
# UndefinedBehaviorSanitizer and runs their tests there.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLMAR_WERROR=ON
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The package command of the README, whose Release build sees warnings the
# other build types do not; then the package it made, checked.
scripts/package.sh
tests/package/check_package.sh build-package/volmar50_*.deb

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DVOLMAR_WERROR=ON \
  -DVOLMAR_SANITIZE=ON -DVOLMAR_LINK_ONLY=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

# Coverage-guided fuzzing of the reply path, the simulated terminals'
# request path and the window's handling of the line's bytes, 40 seconds each
# (two minutes in all), under the same sanitizers.
scripts/fuzz.sh "${VOLMAR_FUZZ_SECONDS:-40}"
