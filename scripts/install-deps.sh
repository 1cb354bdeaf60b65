#!/usr/bin/env bash
# Installs what building and testing the console needs on Debian 12.
set -euo pipefail

packages=(g++ cmake make pkg-config libgtest-dev qt6-base-dev libgl-dev fonts-dejavu-core
          clang libclang-rt-14-dev dpkg-dev appstream libcli11-dev nlohmann-json3-dev
          xvfb x11-utils libx11-dev libxtst-dev lintian)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
