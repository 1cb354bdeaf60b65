#!/usr/bin/env bash
# Checks a Debian package: $1 is the package (scripts/package.sh builds it),
# or a build tree to build it from first. The programs, their manual pages,
# the desktop entries, icon, AppStream metainfo, copyright file and changelog
# are in it, each desktop entry starts a program of the package, the
# dependencies were found (the Qt and C++ libraries the programs link
# against, and Qt's platform plugins), the copyright file carries the
# notices of the libraries compiled in, its dissector loads beside the
# checkout's, and Debian's package checker, lintian, finds no error and no
# warning.
set -euo pipefail
source=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ -f "$1" ]; then
  deb=$1
else
  if ! cpack -G DEB --config "$1/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack did not build the package"
  fi
  debs=("$work"/volmar50_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single volmar50_*.deb in $(ls "$work")"
  deb=${debs[0]}
fi

[ "$(dpkg-deb -f "$deb" Package)" = volmar50 ] || fail "package name"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
dissector=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wireshark/plugins/volmar50.lua
extcap=./usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/wireshark/extcap/volmar50-extcap
for path in \
    ./usr/bin/volmar50 \
    ./usr/bin/volmar50-demo \
    ./usr/bin/volmar50-cli \
    ./usr/share/man/man1/volmar50.1.gz \
    ./usr/share/man/man1/volmar50-demo.1.gz \
    ./usr/share/man/man1/volmar50-cli.1.gz \
    ./usr/share/doc/volmar50/copyright \
    ./usr/share/doc/volmar50/changelog.gz \
    ./usr/share/doc/volmar50/guide.html \
    ./usr/share/doc/volmar50/line-monitor.png \
    ./usr/share/doc/volmar50/station.png \
    ./usr/share/volmar50/plans/example/vt-200.toml \
    ./usr/share/locale/tr/LC_MESSAGES/volmar50-cli.mo \
    ./usr/share/applications/volmar50.desktop \
    ./usr/share/applications/volmar50-demo.desktop \
    ./usr/share/icons/hicolor/scalable/apps/volmar50.svg \
    ./usr/share/metainfo/tr.com.tavik.volmar50.metainfo.xml \
    "$dissector" \
    "$extcap"; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One package name a line, without its version.
depended=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6 qt6-qpa-plugins \
    libsqlite3-0 libpq5 libssl3; do
  grep -qxF "$package" <<<"$depended" || fail "$package is not among the dependencies"
done

dpkg-deb -x "$deb" "$work/root"
for entry in "$work"/root/usr/share/applications/*.desktop; do
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$work/root/usr/bin/$program" ] || fail "$(basename "$entry") starts $program, not in the package"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$work/root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
    fail "$(basename "$entry") shows icon $icon, not in the package"
done
# The header-only libraries compiled into volmar50-cli, and the Qt headers'
# templates compiled into the windowed programs, each with its license.
copyright=$work/root/usr/share/doc/volmar50/copyright
for paragraph in "Files: CLI/*" "Files: nlohmann/*" "Files: QtCore/* QtGui/* QtSvg/* QtWidgets/*" \
    "License: LicenseRef-proprietary" "License: BSD-3-Clause" "License: MIT" "License: LGPL-3"; do
  grep -qxF "$paragraph" "$copyright" || fail "no \"$paragraph\" in the copyright file"
done

# The dissector where Wireshark looks for the Lua plugins of every user, and
# loading there.
plugins=$(tshark -G folders 2>/dev/null | awk -F'\t' '/^Global Lua Plugins:/ {print $2}')
[ "$plugins" = "$(dirname "${dissector#.}")" ] ||
  fail "Wireshark reads its Lua plugins from $plugins, not $(dirname "${dissector#.}")"
protocols=$(tshark -G protocols -X lua_script:"$work/root/$dissector" 2>/dev/null)
grep -q $'\tvolmar$' <<<"$protocols" || fail "tshark does not load the dissector"
# Installed, it loads before the checkout's copy named with -X lua_script:
# the two do not collide, and the one named last says it dissects (after a
# copy of this package already installed here, if there is one).
checkout=$source/wireshark/volmar50.lua
said=$(tshark -G protocols -X lua_script:"$work/root/$dissector" -X lua_script:"$checkout" \
  2>&1 >/dev/null | grep -v '^Running as user "root"' || true)
if grep -qv '^volmar50.lua: dissecting with ' <<<"$said" ||
  [ "$(tail -n 1 <<<"$said")" != "volmar50.lua: dissecting with $checkout in place of $work/root/$dissector" ]; then
  fail "the installed dissector and the checkout's, loaded together, say: $said"
fi

# The extcap program where Wireshark looks for every user's, answering
# Wireshark's questions from the package's copy.
extcaps=$(tshark -G folders 2>/dev/null | awk -F'\t' '/^Extcap path:/ {print $2}')
[ "$extcaps" = "$(dirname "${extcap#.}")" ] ||
  fail "Wireshark runs its extcap programs from $extcaps, not $(dirname "${extcap#.}")"
"$work/root/$extcap" --extcap-interfaces | head -n 1 | grep -q '^extcap {version=' ||
  fail "the extcap program does not answer --extcap-interfaces"

appstreamcli validate --no-net "$work/root/usr/share/metainfo/tr.com.tavik.volmar50.metainfo.xml" ||
  fail "the AppStream metainfo does not validate"
# Every error and warning of lintian fails. An override, if one is ever
# needed, goes into usr/share/lintian/overrides/volmar50 with a comment that
# says why. (Run as root, lintian notes that it should not be, and checks.)
lintian --fail-on error,warning "$deb" || fail "lintian finds fault with the package"
echo "package ok: $(basename "$deb")"
