#!/usr/bin/env bash
# Brings the translations up to date with the texts in the code: the windows'
# (translations/volmar50_*.ts, Qt's lupdate) and volmar50-cli's
# (po/volmar50-cli.pot and po/*.po, GNU gettext). New texts arrive untranslated;
# write their Turkish in translations/volmar50_tr.ts and po/tr.po.
#
# With --check it changes nothing: it fails, naming them, when a text in the
# code has no Turkish translation (the test suite runs it so).
set -euo pipefail
cd "$(dirname "$0")/.."

check=false
[ "${1:-}" = "--check" ] && check=true
lupdate=${LUPDATE:-$(qtpaths6 --query QT_HOST_BINS)/lupdate}

# Where the windows' texts are: the console, the demo, and the Qt-free names
# that the line monitor shows, the port layer's reasons and why a test plan is
# refused (marked with VOLMAR_TRANSLATABLE).
qt_sources=(console demo link/protocol/command_codes.h link/port/port_error.cpp plans/plan_file.cpp
            plans/pinned_files.cpp)
# Where volmar50-cli's texts are: its own and the extcap program's, the port
# layer's reasons and why a test plan is refused.
cli_sources=(cli/*.cpp cli/*.h extcap/*.cpp link/port/port_error.cpp link/port/serial_port_facts.cpp
             plans/*.cpp)

out=translations
po=po
if $check; then
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
  cp translations/*.ts po/*.po po/*.pot "$scratch"/
  out=$scratch
  po=$scratch
fi

lupdate_options=(-silent -I . -locations none -no-obsolete
                 -tr-function-alias QT_TRANSLATE_NOOP+=VOLMAR_TRANSLATABLE)
"$lupdate" "${lupdate_options[@]}" "${qt_sources[@]}" -ts "$out/volmar50_tr.ts"
# English is the source language: its file holds only plural forms.
"$lupdate" "${lupdate_options[@]}" -pluralonly "${qt_sources[@]}" -ts "$out/volmar50_en.ts"

xgettext --language=C++ --from-code=UTF-8 --no-location --sort-output \
  --keyword=_ --keyword=N_ --keyword=VOLMAR_TRANSLATABLE:2 \
  --flag=_:1:no-c-format --flag=N_:1:no-c-format --flag=VOLMAR_TRANSLATABLE:2:no-c-format \
  --omit-header \
  -o "$po/volmar50-cli.pot" "${cli_sources[@]}"
for file in "$po"/*.po; do
  msgmerge --quiet --update --backup=none --no-location --sort-output --no-fuzzy-matching \
    "$file" "$po/volmar50-cli.pot"
done

$check || exit 0

missing=0
# lupdate marks a text without a translation "unfinished".
untranslated=$(awk '/<source>/ { source = $0 } /type="unfinished"/ { print source }' \
                 "$out/volmar50_tr.ts" | sed -e 's/^ *<source>//' -e 's/<\/source>$//')
if [ -n "$untranslated" ]; then
  echo "Texts of the windows without a Turkish translation in translations/volmar50_tr.ts:"
  echo "$untranslated" | sed 's/^/  /'
  missing=1
fi
for file in "$po"/*.po; do
  untranslated=$( (msgattrib --no-wrap --untranslated --no-obsolete "$file"; \
                   msgattrib --no-wrap --only-fuzzy --no-obsolete "$file") | grep '^msgid ' | grep -v '^msgid ""$' || true)
  if [ -n "$untranslated" ]; then
    echo "Texts of volmar50-cli without a translation in po/$(basename "$file"):"
    echo "$untranslated" | sed 's/^/  /'
    missing=1
  fi
done
[ $missing -eq 0 ] && echo "Every text has its Turkish translation."
exit $missing
