#!/usr/bin/env bash
# Every message the sources mark has its translation in each language's
# catalog: merged with the messages as marked now, a catalog may hold no
# untranslated or fuzzy message, and its formats must match the English ones.
# Usage: catalogs_test.sh TEMPLATE PO-FOLDER
set -euo pipefail
template=$1
po=$2
here=$(mktemp -d)
trap 'rm -rf "$here"' EXIT

failures=0
while read -r language; do
  [[ -z $language || $language == \#* ]] && continue
  msgmerge --quiet --no-fuzzy-matching -o "$here/$language.po" "$po/$language.po" "$template"
  # msgfmt --check compares each translation's formats with its message's.
  if ! counts=$(LC_ALL=C msgfmt --check --statistics -o /dev/null "$here/$language.po" 2>&1); then
    echo "$language: $counts"
    failures=$((failures + 1))
  elif [[ $counts == *untranslated* || $counts == *fuzzy* ]]; then
    echo "$language: ${counts%.}; to translate (cmake --build BUILD --target update-catalogs):"
    for which in --untranslated --only-fuzzy; do
      msgattrib "$which" --no-obsolete --no-wrap "$here/$language.po" | grep '^msgid "[^"]' || true
    done
    failures=$((failures + 1))
  else
    echo "$language: $counts"
  fi
done < "$po/LINGUAS"
((failures == 0))
