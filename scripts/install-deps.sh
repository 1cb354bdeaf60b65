#!/usr/bin/env bash
# Installs what building and testing the console needs on Debian 12.
set -euo pipefail

packages=(g++ cmake make pkg-config libgtest-dev qt6-base-dev libgl-dev fonts-dejavu-core
          clang libclang-rt-14-dev dpkg-dev appstream libcli11-dev nlohmann-json3-dev
          xvfb x11-utils libx11-dev libxtst-dev lintian
          qt6-tools-dev qt6-l10n-tools qt6-translations-l10n gettext locales tshark
          libsqlite3-dev libpq-dev libssl-dev postgresql-15
          libtomlplusplus-dev libre2-dev python3-junitparser qt6-svg-dev chromium)
# postgresql-15: initdb and pg_ctl (in /usr/lib/postgresql/15/bin) for the
# server the records' tests and benchmark start in a scratch folder of their
# own; they never use a server of the machine.
# libtomlplusplus-dev reads the test plans, libre2-dev runs their patterns;
# python3-junitparser is the tests' own reader of the JUnit XML of a plan run.
# qt6-svg-dev shows the yield's charts in the window; chromium is the
# tests' headless browser for the yield report.
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#missing[@]} -ne 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  # tshark's package asks whether users outside the group wireshark may
  # capture from network interfaces; the tests only read files: no.
  echo "wireshark-common wireshark-common/install-setuid boolean false" |
    $sudo debconf-set-selections
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests run the programs under a Turkish locale as well; the C library
# translates (and Qt reads the language) only from a locale that exists.
if ! locale -a | grep -qix 'tr_TR.utf8'; then
  $sudo localedef -i tr_TR -f UTF-8 tr_TR.UTF-8
fi
