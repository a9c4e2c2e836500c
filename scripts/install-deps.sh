#!/usr/bin/env bash
# Installs every Debian and npm package the project needs. Safe to run again:
# it only asks apt for what is missing and runs `npm ci` only when the
# lock file changed since the last install.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-format clang-tidy clang libclang-rt-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libwebkit2gtk-4.1-dev webkit2gtk-driver
  libboost1.81-dev libboost-system1.81-dev
  nlohmann-json3-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev
  libhidapi-dev libserialport-dev libbrotli-dev brotli libssl-dev openssl libfmt-dev
  xvfb xauth openbox x11-utils xdotool x11-xserver-utils xserver-xorg-core xserver-xorg-video-dummy
  nodejs npm chromium fonts-noto-color-emoji
  socat cups cups-client cups-bsd poppler-utils iproute2 procps psmisc sip-tester
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node.js from the machine may not come from a Debian package; keep it.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ "$p" == nodejs || "$p" == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  sudo=""
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Web application packages.
cd "$here/web"
stamp="node_modules/.package-lock.stamp"
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi

# The cloud stand-in's packages.
cd "$here/tools/cloud-standin"
stamp="node_modules/.package-lock.stamp"
if [[ ! -f "$stamp" ]] || ! cmp -s package-lock.json "$stamp"; then
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
fi
