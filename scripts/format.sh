#!/usr/bin/env bash
# Formats every tracked C++ file with the root .clang-format, leaving out the
# generated files listed in .clang-format-ignore.
#   scripts/format.sh          format in place
#   scripts/format.sh --check  list unformatted files and fail if there are any
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t ignored < <(grep -v '^\s*\(#\|$\)' .clang-format-ignore 2>/dev/null || true)
files=()
while IFS= read -r f; do
  skip=0
  for i in "${ignored[@]}"; do [ "$f" = "$i" ] && skip=1 && break; done
  [ $skip -eq 0 ] && [ -f "$f" ] && files+=("$f")
done < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--check" ]; then
  # Batches of files in parallel; clang-format names each line that differs,
  # so the files that differ are read from its messages.
  mapfile -t bad < <(printf '%s\0' "${files[@]}" |
    { xargs -0 -P "$(nproc)" -n 16 clang-format --dry-run --Werror 2>&1 || true; } |
    sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)
  if [ ${#bad[@]} -gt 0 ]; then
    echo "format: ${#bad[@]} file(s) differ from .clang-format (run make format):"
    printf '  %s\n' "${bad[@]}"
    exit 1
  fi
  echo "format: ${#files[@]} files match .clang-format"
  exit 0
fi
printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 16 clang-format -i
