#!/usr/bin/env bash
# Builds the Debian package from the build tree given as $1 and checks it:
# the programs, the command-line tool's manual page, the desktop entries, icon
# and AppStream metainfo are in it, each desktop entry starts a program of the
# package, and the dependencies were found (the Qt and C++ libraries the
# programs link against, and Qt's platform plugins).
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack did not build the package"
fi
debs=("$work"/volmar50_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single volmar50_*.deb in $(ls "$work")"
deb=${debs[0]}

[ "$(dpkg-deb -f "$deb" Package)" = volmar50 ] || fail "package name"
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in \
    ./usr/bin/volmar50 \
    ./usr/bin/volmar50-demo \
    ./usr/bin/volmar50-cli \
    ./usr/share/man/man1/volmar50-cli.1 \
    ./usr/share/applications/volmar50.desktop \
    ./usr/share/applications/volmar50-demo.desktop \
    ./usr/share/icons/hicolor/scalable/apps/volmar50.svg \
    ./usr/share/metainfo/tr.com.tavik.volmar50.metainfo.xml; do
  grep -qxF "$path" <<<"$contents" || fail "$path is not in the package"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# One package name a line, without its version.
depended=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 qt6-qpa-plugins; do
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
appstreamcli validate --no-net "$work/root/usr/share/metainfo/tr.com.tavik.volmar50.metainfo.xml" ||
  fail "the AppStream metainfo does not validate"
echo "package ok: $(basename "$deb")"
