#!/usr/bin/env bash
# Compiles every source file with clang as well (syntax and warnings only), so the code stays
# clean under both compilers. Skipped when clang++ is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ > /dev/null || { echo "clang-check: clang++ not found, skipped"; exit 0; }
jobs=$(nproc 2>/dev/null || echo 2)
flags=(-std=c++20 -fsyntax-only -Wall -Wextra -Wpedantic -Wshadow -Werror
       -I. -Itests -I/usr/include/bullet -I/usr/include/imgui -I/usr/include/imgui/backends
       -I/usr/include/SDL2 -I/usr/include/stb
       -DGLM_FORCE_XYZW_ONLY -DGLM_ENABLE_EXPERIMENTAL "-DHUNT_SOURCE_DIR=\"$PWD\"")
failed=0
while IFS= read -r -d '' file; do
  printf '%s\0' "$file"
done < <(find engine kits hunt mission economy shell app frontend -name '*.cpp' -print0 2>/dev/null) |
  xargs -0 -P "$jobs" -I{} sh -c 'clang++ "$@" {} 2> /tmp/clang-check.$$.log || { echo "clang-check: {}"; head -n 20 /tmp/clang-check.$$.log; exit 255; }; rm -f /tmp/clang-check.$$.log' _ "${flags[@]}" || failed=1
[ "$failed" -eq 0 ] && echo "clang-check: clean"
exit "$failed"
