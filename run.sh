#!/usr/bin/env bash
# Installs what is missing, builds the game, and runs it with the given arguments.
#   ./run.sh                          the game in a window
#   ./run.sh --headless --scene hunt  the same game without a window (see README)
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake --preset release > build-release.log 2>&1 || { cat build-release.log; exit 1; }
cmake --build --preset release --target hunt4x4 >> build-release.log 2>&1 || {
  tail -n 60 build-release.log; exit 1; }
rm -f build-release.log
exec ./build/release/app/hunt4x4 "$@"
