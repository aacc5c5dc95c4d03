#!/usr/bin/env bash
# Whether every C and C++ file of the tree is as clang-format leaves it
# (.clang-format at the top); lists the files that are not. Run by the tests.
#   tools/check_format.sh            check
#   tools/check_format.sh --apply    format them in place
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(command -v clang-format-14 || command -v clang-format || true)
[ -n "$program" ] || { echo "clang-format not found: tools/setup.sh installs it" >&2; exit 1; }
mapfile -t pliki < <(git ls-files '*.c' '*.cpp' '*.h')
if [ "${1:-}" = "--apply" ]; then
  "$program" -i "${pliki[@]}"
  exit 0
fi
zle=()
for plik in "${pliki[@]}"; do
  "$program" --dry-run --Werror "$plik" >/dev/null 2>&1 || zle+=("$plik")
done
if [ ${#zle[@]} -gt 0 ]; then
  printf 'not formatted: %s\n' "${zle[@]}" >&2
  exit 1
fi
