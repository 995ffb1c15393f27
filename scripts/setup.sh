#!/usr/bin/env bash
# Prepares a Debian 12 machine for building and testing, then builds into
# build/ (release with debug info, Ninja). Installs only the packages that are
# missing, asking apt for its package lists only when something is missing.
# Runs as root (CI) or as a user with sudo.
#
# Usage: scripts/setup.sh [TARGET...]   builds only the targets named (and
# what they need), everything when none is named: scripts/run.sh asks for
# the program alone, scripts/test.sh for everything.
set -euo pipefail

cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev libpq-dev libssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libqrencode-dev libfreexl-dev libcurl4-openssl-dev libzxing-dev libcpp-httplib-dev
  qt6-base-dev qt6-translations-l10n fonts-noto-cjk
  xvfb xauth poppler-utils
  postgresql
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} > 0)); then
  echo "setup: installing ${missing[*]}"
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then as_root=(sudo); fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if (($# > 0)); then
  cmake --build build --target "$@"
else
  cmake --build build
fi
