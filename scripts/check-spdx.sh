#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lists the source files and scripts whose licence line is missing: C and C++
# files start with it, scripts carry it right after their first line (the
# interpreter line) or first, Qt Designer files after the XML declaration.
# Exits 1 when any is missing; --fix adds the line where it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
[ "${1:-}" = "--fix" ] && fix=1
tag='SPDX-License-Identifier: GPL-3.0-or-later'
missing=0
while IFS= read -r f; do
  [ -f "$f" ] || continue
  if head -n 3 "$f" | grep -q "$tag"; then continue; fi
  if [ "$fix" -eq 0 ]; then
    echo "no licence line: $f"
    missing=1
    continue
  fi
  case "$f" in
    *.c|*.cpp|*.h|*.h.in) sed -i "1i // $tag" "$f" ;;
    *.ui|*.qrc|*.xml)
      if head -n 1 "$f" | grep -q '^<?xml'; then sed -i "1a <!-- $tag -->" "$f"; else sed -i "1i <!-- $tag -->" "$f"; fi ;;
    *.1|*.1.in) sed -i "1i .\\\\\" $tag" "$f" ;;
    *)
      if head -n 1 "$f" | grep -q '^#!'; then sed -i "1a # $tag" "$f"; else sed -i "1i # $tag" "$f"; fi ;;
  esac
done < <(git ls-files --cached --others --exclude-standard -- \
  '*.c' '*.cpp' '*.h' '*.h.in' '*.ui' '*.qrc' '*.sh' '*.py' '*.cmake' 'CMakeLists.txt' '**/CMakeLists.txt' \
  '.ci/run' 'data/completion/*' 'data/man/*.1' 'data/man/*.1.in' 'cmake/arrows.txt')
exit "$missing"
