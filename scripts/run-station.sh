#!/usr/bin/env bash
# Installs what is missing, builds, and starts a station: on the display if
# there is one, else under Xvfb with a small window manager. Arguments are
# passed to the program (for example --mode=kitchen). Whatever this starts
# besides the program (the cloud stand-in, Xvfb, the window manager) is
# stopped when the program ends.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

standin_port=5000

# True when something on this machine accepts connections on the port.
port_taken() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

helpers=()
station_pid=""
# shellcheck disable=SC2317 # run by the EXIT trap
stop_all() {
  local i pid
  if [[ -n "$station_pid" ]]; then kill "$station_pid" 2>/dev/null || true; fi
  # The last started first: the window manager before its display.
  for ((i = ${#helpers[@]} - 1; i >= 0; i--)); do
    kill "${helpers[i]}" 2>/dev/null || true
  done
  for pid in "${helpers[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

use_standin=false
if [[ -z "${CVL_BACKEND_BASE:-}" && -f tools/cloud-standin/start.sh ]]; then
  use_standin=true
  # Checked before the long build, so the answer comes at once.
  if port_taken "$standin_port"; then
    echo "run-station: port $standin_port is already in use, so the cloud stand-in cannot start there." >&2
    echo "run-station: stop whatever listens on 127.0.0.1:$standin_port (see: ss -ltnp 'sport = :$standin_port')," >&2
    echo "run-station: or set CVL_BACKEND_BASE to a back end that is already running." >&2
    exit 1
  fi
fi

./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_UNITY_BUILD=ON -DCVL_BUILD_TESTS=OFF -DCVL_BUILD_BENCH=OFF
cmake --build build --target corvella-manager

# Without a configured back end the station talks to the local stand-in.
if $use_standin; then
  if port_taken "$standin_port"; then
    echo "run-station: port $standin_port was taken while the station was being built; the cloud stand-in cannot start." >&2
    exit 1
  fi
  CVL_STANDIN_PORT="$standin_port" tools/cloud-standin/start.sh &
  standin_pid=$!
  helpers+=("$standin_pid")
  export CVL_BACKEND_BASE="http://127.0.0.1:$standin_port"
  # Sign-in needs it listening; it prints the demo sign-in once it is.
  until port_taken "$standin_port"; do
    if ! kill -0 "$standin_pid" 2>/dev/null; then
      echo "run-station: the cloud stand-in did not start (see its output above)." >&2
      exit 1
    fi
    sleep 0.2
  done
fi

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # Xvfb picks a free display (another may already have :99) and names it;
  # its notes on the displays it passes over are left out.
  display_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  helpers+=("$!")
  for _ in $(seq 100); do [[ -s "$display_file" ]] && break; sleep 0.1; done
  display_number="$(tr -dc '0-9' <"$display_file")"
  rm -f "$display_file"
  if [[ -z "$display_number" ]]; then
    echo "run-station: Xvfb did not start." >&2
    exit 1
  fi
  export DISPLAY=":$display_number"
  echo "No display: starting the station under Xvfb (DISPLAY=$DISPLAY)."
  openbox >/dev/null 2>&1 &
  helpers+=("$!")
fi

# Not exec: this script stays to stop the helpers when the station ends.
build/src/shell/corvella-manager "$@" &
station_pid=$!
status=0
wait "$station_pid" || status=$?
station_pid=""
exit "$status"
