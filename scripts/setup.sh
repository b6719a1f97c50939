#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing need;
# with --play only what building and playing the game need.
# Safe to run again: it only installs what is missing.
set -euo pipefail

packages=(
  cmake g++ ninja-build pkg-config git
  libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev
  libbox2d-dev libbullet-dev libopenal-dev libsqlite3-dev
  nlohmann-json3-dev libcli11-dev
  fonts-dejavu-core libfontconfig-dev
)
if [ "${1:-}" != "--play" ]; then
  packages+=(libgtest-dev libgmock-dev libbenchmark-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    SUDO=sudo
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Run: sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
else
  SUDO=
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
