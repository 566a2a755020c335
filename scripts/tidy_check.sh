#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the C++ sources, through the compile
# database of the sanitizer build (build/asan, made by `cmake --preset asan`).
#   ./scripts/tidy_check.sh             # the sources a change touches (what ./test.sh runs)
#   ./scripts/tidy_check.sh --all       # every source of the build: the full run
#   ./scripts/tidy_check.sh FILE...     # the given sources
# "A change" is what differs from the merge base with main (or $HUNT_TIDY_BASE, any commit), plus
# what is not committed yet. On main itself, or in a clone that has no main branch, it is the
# last commit. A changed header brings in every source that includes it; with no git at all
# everything is checked.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-tidy > /dev/null || { echo "tidy-check: clang-tidy not found" >&2; exit 1; }
build=build/asan
[ -f "$build/compile_commands.json" ] || { echo "tidy-check: run cmake --preset asan first" >&2; exit 1; }

# clang cannot read GCC's precompiled headers: a copy of the database without them.
db=$build/tidy
mkdir -p "$db"
python3 - "$build/compile_commands.json" "$db/compile_commands.json" <<'PY'
import json, shlex, sys
entries = []
for e in json.load(open(sys.argv[1])):
    if e["file"].endswith((".hxx.cxx", ".hxx.c")):
        continue
    args = e.get("arguments") or shlex.split(e["command"])
    kept, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a == "-include":
            skip = True
            continue
        if a == "-Winvalid-pch":
            continue
        kept.append(a)
    entries.append({"directory": e["directory"], "file": e["file"], "arguments": kept})
json.dump(entries, open(sys.argv[2], "w"), indent=1)
PY
mapfile -t known < <(python3 -c "
import json, os, sys
root = os.getcwd() + '/'
for e in json.load(open('$db/compile_commands.json')):
    f = e['file']
    print(f[len(root):] if f.startswith(root) else f)" | sort -u)

changed_files() {
  git rev-parse --is-inside-work-tree > /dev/null 2>&1 || return 1
  local base="${HUNT_TIDY_BASE:-}"
  if [ -z "$base" ] && git rev-parse --verify -q main > /dev/null &&
     [ "$(git rev-parse HEAD)" != "$(git rev-parse main)" ]; then
    base=$(git merge-base main HEAD)
  fi
  if [ -z "$base" ]; then
    base=$(git rev-parse -q --verify HEAD~1) || return 1  # a clone of one commit: everything
  fi
  { git diff --name-only "$base" --; git ls-files -o --exclude-standard; } | sort -u
}

files=()
if [ "${1:-}" = "--all" ]; then
  files=("${known[@]}")
elif [ $# -gt 0 ]; then
  files=("$@")
elif changed=$(changed_files); then
  declare -A wanted=()
  while IFS= read -r f; do
    [ -n "$f" ] && [ -f "$f" ] || continue
    case "$f" in
      *.cpp) wanted["$f"]=1 ;;
      *.hpp|*.h)
        while IFS= read -r user; do wanted["$user"]=1; done < <(
          grep -rlF --include='*.cpp' "#include \"$f\"" . 2>/dev/null | sed 's|^\./||'
          case "$f" in tests/*) grep -rlF --include='*.cpp' "#include \"${f#tests/}\"" tests | sed 's|^\./||' ;; esac)
        ;;
    esac
  done <<< "$changed"
  for f in "${known[@]}"; do [ -n "${wanted[$f]:-}" ] && files+=("$f"); done
else
  files=("${known[@]}")
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "tidy-check: no source changed"
  exit 0
fi
jobs=${HUNT_TIDY_JOBS:-$(nproc 2>/dev/null || echo 2)}
echo "tidy-check: ${#files[@]} source(s)"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! printf '%s\0' "${files[@]}" |
     xargs -0 -P "$jobs" -n 1 clang-tidy -p "$db" --quiet > "$log" 2>&1; then
  grep -vE "^[0-9]+ warnings? (and [0-9]+ errors? )?generated|^Suppressed|^Use -header-filter|^Error while processing" "$log" | head -n 400
  echo "tidy-check: findings above"
  exit 1
fi
echo "tidy-check: clean"
