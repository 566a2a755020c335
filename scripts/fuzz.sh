#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 5), seeded from the game's own files. New inputs go to
# build/fuzz/corpus/TARGET; a crash leaves its input in build/fuzz/crashes/ and fails the run.
#   scripts/fuzz.sh            # the short run of ./test.sh
#   scripts/fuzz.sh 1200       # twenty minutes per target, all targets side by side
#   scripts/fuzz.sh 60 scene   # one target
# Skipped when clang++ is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-5}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(scene template script build_config settings date_time)
command -v clang++ > /dev/null || { echo "fuzz: clang++ not found, skipped"; exit 0; }

cmake --preset fuzz > /dev/null
cmake --build --preset fuzz -j "$(nproc 2>/dev/null || echo 2)"

out=build/fuzz
mkdir -p "$out/crashes"
# Seeds: the real files of the game.
rm -rf "$out/seeds"
mkdir -p "$out/seeds"/{scene,template,script,build_config,settings,date_time}
cp scenes/*.json "$out/seeds/scene/"
cp scenes/templates/*.json "$out/seeds/template/"
cp fuzz/corpus/script/* "$out/seeds/script/"
cp config/*.json "$out/seeds/build_config/"
cp fuzz/corpus/date_time/* "$out/seeds/date_time/"
# Settings files as the game writes them, made with SQLite's own tool or Python's module.
python3 - "$out/seeds/settings" <<'PY' || echo "fuzz: no Python to make settings seeds; the fuzzer starts from nothing"
import os, sqlite3, sys
folder = sys.argv[1]
def make(name, rows, wal):
    path = os.path.join(folder, name)
    db = sqlite3.connect(path)
    if wal:
        db.execute("PRAGMA journal_mode = WAL")
    db.execute("CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID")
    db.executemany("INSERT INTO settings VALUES (?, ?, ?)", rows)
    db.commit()
    db.execute("PRAGMA wal_checkpoint(TRUNCATE)") if wal else None
    db.close()
    for suffix in ("-wal", "-shm"):
        if os.path.exists(path + suffix):
            os.remove(path + suffix)
make("wallet.db", [("money", 0, 500), ("mV7kQ2xR9p", 2, "0123456789abcdef0123456789abcdef"), ("PlayTime", 1, 4.5)], True)
make("garage.db", [("SelectedCarIndex", 0, 2), ("Car2Open", 0, 1), ("CarColor2", 0, 3),
                   ("LastPlayTime_2_1", 2, "6/1/2024 3:04:05 PM"), ("moneyPack", 2, "11010")], False)
make("empty.db", [], True)
PY

failed=0
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$out/corpus/$t"
  # -rss_limit_mb: a reader that needs more than this for one input is a finding too.
  nice "$out/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$out/crashes/$t-" -print_final_stats=1 \
    "$out/corpus/$t" "$out/seeds/$t" > "$out/$t.log" 2>&1 &
  pids+=($!)
done
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$out/$t.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz: $t clean, $runs runs in ${seconds} s"
  else
    echo "fuzz: $t FAILED (see $out/$t.log and $out/crashes/)"
    tail -n 30 "$out/$t.log"
    failed=1
  fi
done
exit "$failed"
