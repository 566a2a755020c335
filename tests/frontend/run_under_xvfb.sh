#!/usr/bin/env bash
# Runs a test program inside a virtual X display with Mesa's software OpenGL. Exits 77 (the
# ctest entry's "skipped") when xvfb-run is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "xvfb-run is not installed: the window tests are skipped (scripts/setup.sh installs it)"
  exit 77
fi
export SDL_AUDIODRIVER=dummy
exec xvfb-run -a -s "-screen 0 1280x720x24" "$@"
