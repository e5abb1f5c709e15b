#!/usr/bin/env bash
# Installs what the native build and its tests need, when it is missing.
# Debian packages only; safe to run again.
set -euo pipefail

packages=()
need() { dpkg -s "$1" >/dev/null 2>&1 || packages+=("$1"); }
need cmake
need ninja-build
need g++
need libgtest-dev
need googletest
need libbenchmark-dev
need clang
need libclang-rt-14-dev
need python3
need libuchardet-dev
for extra in "$@"; do need "$extra"; done

if [ ${#packages[@]} -gt 0 ]; then
  echo "installing: ${packages[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null 2>&1; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${packages[@]}"
fi
