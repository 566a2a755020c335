#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the C++ sources, through the compile
# database of the sanitizer build (build/asan, made by `cmake --preset asan`).
#   ./scripts/tidy_check.sh             # the sources a change touches (what ./test.sh runs)
#   ./scripts/tidy_check.sh --all       # every source of the build: the full run
#   ./scripts/tidy_check.sh FILE...     # the given sources
#   ./scripts/tidy_check.sh --list      # names the sources a change touches, checks nothing
# "A change" is what differs from the merge base with main (or origin/main, or $HUNT_TIDY_BASE,
# any commit), plus what is not committed yet. On main itself, or in a clone without main, it is
# the last commit; a clone of one commit (no parent to compare with), or no git at all, checks
# everything. A changed header brings in every source that includes it, directly or not.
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
  local base="${HUNT_TIDY_BASE:-}" main
  if [ -z "$base" ]; then
    for main in main origin/main; do
      git rev-parse --verify -q "$main" > /dev/null || continue
      [ "$(git rev-parse HEAD)" != "$(git rev-parse "$main")" ] && base=$(git merge-base "$main" HEAD)
      break
    done
  fi
  if [ -z "$base" ]; then
    base=$(git rev-parse -q --verify HEAD~1) || return 1  # a clone of one commit: everything
  fi
  { git diff --name-only "$base" --; git ls-files -o --exclude-standard; } | sort -u
}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
fi
files=()
if [ "${1:-}" = "--all" ]; then
  files=("${known[@]}")
elif [ $# -gt 0 ]; then
  files=("$@")
elif changed=$(changed_files); then
  # Sources that changed, and those that include a changed header (directly or not: the build's
  # dependency log knows; without one, the direct includers).
  mapfile -t picked < <(printf '%s\n' "$changed" | python3 -c '
import os, re, subprocess, sys
root = os.getcwd() + "/"
changed = [l for l in sys.stdin.read().splitlines() if l and os.path.isfile(l)]
picked = {f for f in changed if f.endswith(".cpp")}
headers = {f for f in changed if f.endswith((".hpp", ".h"))}
if headers:
    users = {}
    try:
        out = subprocess.run(["ninja", "-C", sys.argv[1], "-t", "deps"], capture_output=True,
                             text=True, check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        out = ""
    source = None
    for line in out.splitlines():
        if not line.startswith(" "):
            source = None
            continue
        path = line.strip()
        path = path[len(root):] if path.startswith(root) else path
        if source is None:
            source = path
        elif path in headers:
            picked.add(source)
    if not out:
        for dirpath, _, names in os.walk("."):
            if dirpath.startswith("./build"):
                continue
            for n in names:
                if not n.endswith(".cpp"):
                    continue
                f = os.path.join(dirpath, n)[2:]
                text = open(f, errors="replace").read()
                for h in headers:
                    short = h[len("tests/"):] if h.startswith("tests/") else h
                    if f"#include \"{h}\"" in text or f"#include \"{short}\"" in text:
                        picked.add(f)
print("\n".join(sorted(picked)))
' "$build")
  declare -A wanted=()
  for f in "${picked[@]}"; do [ -n "$f" ] && wanted["$f"]=1; done
  for f in "${known[@]}"; do [ -n "${wanted[$f]:-}" ] && files+=("$f"); done
else
  files=("${known[@]}")
fi

if [ ${#files[@]} -eq 0 ]; then
  echo "tidy-check: no source changed"
  exit 0
fi
if [ "$list" -eq 1 ]; then
  printf '%s\n' "${files[@]}"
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
