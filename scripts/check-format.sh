#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the C++ files under src/, tests/ and bench/ against .clang-format.
#
#   scripts/check-format.sh           lists the files clang-format would change
#                                     (exit 1 when there are some)
#   scripts/check-format.sh --fix     formats them in place
#   scripts/check-format.sh FILE...   checks (or with --fix formats) these files
#
# CLANG_FORMAT names the program (default: clang-format, Debian's
# clang-format package; the style is written for version 14).
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
if [ "${1:-}" = "--fix" ]; then
  fix=1
  shift
fi
tool="${CLANG_FORMAT:-clang-format}"
command -v "$tool" >/dev/null || { echo "$tool not found (Debian package clang-format)" >&2; exit 2; }

files=()
if [ $# -gt 0 ]; then
  files=("$@")
else
  while IFS= read -r -d '' f; do files+=("$f"); done < <(
    git ls-files -z --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
      'bench/*.cpp' 'bench/*.h')
fi
[ ${#files[@]} -gt 0 ] || exit 0

if [ "$fix" -eq 1 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$tool" -i --style=file
  exit 0
fi

# One clang-format per file, as many at once as there are cores; each file
# that would change is printed by name.
check_one='[ -f "$1" ] || exit 0; "$0" --style=file --dry-run --Werror "$1" >/dev/null 2>&1 || printf "%s\n" "$1"'
mapfile -t differ < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 1 -P "$(nproc)" sh -c "$check_one" "$tool")
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s\n' "${differ[@]}"
  echo "${#differ[@]} file(s) differ from .clang-format; scripts/check-format.sh --fix formats them" >&2
  exit 1
fi
