#!/usr/bin/env bash
# Measures the real station program under a private Xvfb, driven through
# WebKitWebDriver in automation mode (run by hand, not by CTest):
#   - process start to the first command answered from the page;
#   - bridge round trip (sequential and concurrent calls);
#   - resident memory of all its processes (UI, web, network) once loaded.
# Usage: bench/station_startup.sh [build folder] [runs]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
program="$build/src/shell/corvella-manager"
[[ -x "$program" ]] || { echo "build the program first: $program" >&2; exit 1; }

work="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
openbox >/dev/null 2>&1 &
pids+=($!)

export HOME="$work/home" XDG_DATA_HOME="$work/home/data"
mkdir -p "$HOME"
port=$((20000 + RANDOM % 20000))
WebKitWebDriver --host=127.0.0.1 --port="$port" >"$work/driver.log" 2>&1 &
pids+=($!)
base="http://127.0.0.1:$port"
for _ in $(seq 200); do curl -sf "$base/status" >/dev/null && break; sleep 0.05; done

now_ms() { date +%s%3N; }
value_of() { sed -n 's/.*"value":\([^,}]*\).*/\1/p'; }
session_of() { sed -n 's/.*"sessionId":"\([^"]*\)".*/\1/p'; }
exec_async() { curl -s -X POST "$base/session/$1/execute/async" -d "{\"args\":[],\"script\":\"$2\"}"; }

caps="{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":\"$program\",\"args\":[\"--automation\",\"--mode=kitchen\"]}}}}"
first_call="const done = arguments[0]; if (!window.__CVL_HOST__) { done(null); return; } window.__CVL_HOST__.invoke('get_app_version').then(done, done);"

startup=()
for run in $(seq "$runs"); do
  start=$(now_ms)
  session=$(curl -s -X POST "$base/session" -d "$caps" | session_of)
  session_at=$(now_ms)
  [[ -n "$session" ]] || { echo "no session:" >&2; cat "$work/driver.log" >&2; exit 1; }
  answer=""
  until [[ "$answer" == '"1.2.20"' ]]; do answer=$(exec_async "$session" "$first_call" | value_of); done
  startup+=($(($(now_ms) - start)))
  [[ -n "${BENCH_VERBOSE:-}" ]] && echo "run $run: session in $((session_at - start)) ms, answer in $(($(now_ms) - start)) ms" >&2

  if [[ "$run" == "$runs" ]]; then
    # Round trips, timed inside the page.
    sequential=$(exec_async "$session" "const done = arguments[0]; (async () => { const t = performance.now(); for (let i = 0; i < 1000; i++) await window.__CVL_HOST__.invoke('get_app_version'); done((performance.now() - t) / 1000); })();" | value_of)
    concurrent=$(exec_async "$session" "const done = arguments[0]; const t = performance.now(); Promise.all(Array.from({length: 1000}, () => window.__CVL_HOST__.invoke('get_app_version'))).then(() => done(performance.now() - t));" | value_of)
    sleep 2  # let the page settle before reading memory
    ui=$(pgrep -n -f "^$program --automation" || true)
    rss=0 pss=0 procs=""
    for pid in $ui $(pgrep -P "$ui" || true); do
      r=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
      p=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
      rss=$((rss + r)) pss=$((pss + p))
      procs+=" $(cat "/proc/$pid/comm" 2>/dev/null)=$((r / 1024))MB"
    done
  fi
  curl -s -X DELETE "$base/session/$session" >/dev/null
done

sorted=($(printf '%s\n' "${startup[@]}" | sort -n))
echo "start to first command answered: median ${sorted[$((runs / 2))]} ms (runs: ${startup[*]} ms; includes the WebDriver session set-up)"
printf 'bridge round trip: %.3f ms per call (1,000 sequential), 1,000 concurrent calls in %.0f ms\n' "$sequential" "$concurrent"
echo "resident memory once loaded: $((rss / 1024)) MB RSS, $((pss / 1024)) MB PSS across:$procs"
