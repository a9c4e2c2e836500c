#!/usr/bin/env bash
# Installs what is missing, builds, and starts a station: on the display if
# there is one, else under Xvfb with a small window manager. Arguments are
# passed to the program (for example --mode=kitchen).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_BUILD_TESTS=OFF -DCVL_BUILD_BENCH=OFF
cmake --build build --target corvella-manager

# Without a configured back end the station talks to the local stand-in.
if [[ -z "${CVL_BACKEND_BASE:-}" && -f tools/cloud-standin/start.sh ]]; then
  tools/cloud-standin/start.sh &
  export CVL_BACKEND_BASE="http://127.0.0.1:5000"
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "No display: starting the station under Xvfb (screen :99)."
  export DISPLAY=:99
  Xvfb :99 -screen 0 1280x800x24 -nolisten tcp &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 &
fi
exec build/src/shell/corvella-manager "$@"
