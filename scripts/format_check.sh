#!/usr/bin/env bash
# Checks that every C++ source is formatted as .clang-format says (clang-format --dry-run
# -Werror); lists the files that are not. With --fix, formats them in place instead:
#   ./scripts/format_check.sh          # the check ./test.sh runs
#   ./scripts/format_check.sh --fix    # formats the whole tree
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format > /dev/null || { echo "format-check: clang-format not found" >&2; exit 1; }
fix=0
[ "${1:-}" = "--fix" ] && fix=1

# The sources: what git knows (tracked or new, not ignored), else every source outside build/.
list_sources() {
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -z -co --exclude-standard -- '*.cpp' '*.hpp' '*.h' '*.cc' |
      while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done
  else
    find . -path ./build -prune -o \( -name '*.cpp' -o -name '*.hpp' -o -name '*.h' -o -name '*.cc' \) \
      -type f -print0
  fi
}

jobs=$(nproc 2>/dev/null || echo 2)
if [ "$fix" -eq 1 ]; then
  list_sources | xargs -0 -r -P "$jobs" -n 16 clang-format -i
  echo "format-check: formatted"
  exit 0
fi
bad=$(list_sources | xargs -0 -r -P "$jobs" -n 16 sh -c \
  'for f in "$@"; do clang-format --dry-run -Werror "$f" > /dev/null 2>&1 || echo "$f"; done' _ |
  sort)
if [ -n "$bad" ]; then
  echo "format-check: these files are not formatted (./scripts/format_check.sh --fix formats them):"
  echo "$bad" | sed 's/^/  /'
  exit 1
fi
echo "format-check: clean"
