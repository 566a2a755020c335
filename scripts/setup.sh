#!/usr/bin/env bash
# Installs the Debian packages the game needs, once. Safe to run again: it only
# installs what is missing. Set HUNT4X4_SKIP_SETUP=1 to skip it entirely.
set -euo pipefail

[ "${HUNT4X4_SKIP_SETUP:-0}" = "1" ] && exit 0

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libbullet-dev libglm-dev nlohmann-json3-dev libfmt-dev
  libsqlite3-dev libssl-dev libcurl4-openssl-dev
  libimgui-dev libepoxy-dev libstb-dev libtinygltf-dev libmeshoptimizer-dev python3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri mesa-utils fonts-dejavu-core
  locales
  clang clang-format clang-tidy libclang-rt-14-dev  # the clang checks and the libFuzzer targets
)
if [ "${1:-}" = "--print" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    echo "setup: installing ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    apt-get install -y -q --no-install-recommends "${missing[@]}"
  else
    echo "setup: these packages are missing; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
fi

# The date-time tests round-trip through these cultures.
want_locales=(en_US.UTF-8 de_DE.UTF-8)
have=$(locale -a 2>/dev/null | tr 'A-Z' 'a-z' | sed 's/utf8/utf-8/')
need_gen=0
for l in "${want_locales[@]}"; do
  echo "$have" | grep -qx "$(echo "$l" | tr 'A-Z' 'a-z')" || need_gen=1
done
if [ $need_gen -eq 1 ]; then
  if [ "$(id -u)" -eq 0 ]; then
    for l in "${want_locales[@]}"; do
      grep -q "^$l UTF-8" /etc/locale.gen 2>/dev/null || echo "$l UTF-8" >> /etc/locale.gen
    done
    locale-gen >/dev/null
  else
    echo "setup: the locales ${want_locales[*]} are missing (tests that need them are skipped)" >&2
  fi
fi
