#!/usr/bin/env bash
# Runs a test program inside a virtual X display with Mesa's software OpenGL. Exits 77 (the
# ctest entry's "skipped") when xvfb-run is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the window tests are skipped (scripts/setup.sh installs it)"
  exit 77
fi
export SDL_AUDIODRIVER=dummy
# Mesa, X and D-Bus keep a few small allocations to the end of the process, behind frames the
# leak checker cannot unwind (JIT code, libraries without frame pointers): in a sanitizer build
# the window tests check memory errors, not leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
