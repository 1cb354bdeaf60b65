#!/usr/bin/env bash
# Builds the Debian package of the console and the demo with `cpack -G DEB`:
# build-package/volmar50_<version>_<architecture>.deb, to be installed with
# `sudo apt install ./build-package/volmar50_*.deb`.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build-package -DCMAKE_BUILD_TYPE=Release -DVOLMAR_WERROR=ON
cmake --build build-package -j"$(nproc)"
# One package in the folder: an older version's would be taken for it.
rm -f build-package/volmar50_*.deb
(cd build-package && cpack -G DEB)
ls build-package/volmar50_*.deb
