#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs the whole test suite. Extra arguments go to ctest (e.g. -R Wallet).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset asan
cmake --build --preset asan -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The leak checker needs to stop the process's threads, which some sandboxes forbid; memory
# errors are still checked there.
if ! ./build/asan/tests/test_engine --gtest_filter=MathTest.EulerConventions > /dev/null 2>&1; then
  echo "test.sh: the leak checker cannot run on this machine; running without it"
  export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
fi
status=0
ctest --preset asan -j "$jobs" "$@" || status=1
# The same sources must stay clean under clang too, formatted as .clang-format says, and through
# the checks of .clang-tidy (the sources a change touches; ./scripts/tidy_check.sh --all for all).
./scripts/clang_check.sh || status=1
./scripts/format_check.sh || status=1
./scripts/tidy_check.sh || status=1
# Every reader of outside text, fuzzed a few seconds each (scripts/fuzz.sh 1200 for a long run).
./scripts/fuzz.sh 5 || status=1
exit "$status"
