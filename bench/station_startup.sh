#!/usr/bin/env bash
# The station program beside a bare WebKitGTK window (bench_bare_webview),
# under one private Xvfb, both driven through WebKitWebDriver in automation
# mode, alternately (bare, station, bare, station, ...) so that the machine's
# load falls on both alike. Run by hand, not by CTest. Per program:
#   - process start to the first command answered from the page (includes
#     the WebDriver session set-up, the same for both);
#   - bridge round trip (1,000 sequential calls timed inside the page);
#   - RSS and PSS of all its processes (UI, web, network) once loaded;
#   - idle CPU of all its processes over IDLE_SECONDS on the settled page.
# Each figure is printed as the station's median over the bare one's.
# Usage: bench/station_startup.sh [build folder] [runs]   (IDLE_SECONDS=20)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
idle_seconds="${IDLE_SECONDS:-20}"
station="$build/src/shell/corvella-manager"
bare="$build/bench/bench_bare_webview"
for p in "$station" "$bare"; do [[ -x "$p" ]] || { echo "build it first: $p" >&2; exit 1; }; done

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
descendants() { local c; for c in $(pgrep -P "$1" || true); do echo "$c"; descendants "$c"; done; }
# CPU ticks (user + system) of the given processes.
ticks_of() {
  local total=0 pid t
  for pid in "$@"; do
    t=$(awk '{print $14 + $15}' "/proc/$pid/stat" 2>/dev/null || echo 0)
    total=$((total + t))
  done
  echo "$total"
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

first_call="const done = arguments[0]; if (!window.__CVL_HOST__) { done(null); return; } window.__CVL_HOST__.invoke('get_app_version').then(done, done);"
round_trips="const done = arguments[0]; (async () => { const t = performance.now(); for (let i = 0; i < 1000; i++) await window.__CVL_HOST__.invoke('get_app_version'); done((performance.now() - t) / 1000); })();"
hz=$(getconf CLK_TCK)

declare -A startup rtt rss pss cpu
measure() {  # name program [args...]
  local name="$1" program="$2"
  shift 2
  local args="" a
  for a in "$@"; do args+="\"$a\","; done
  local caps="{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":\"$program\",\"args\":[${args%,}]}}}}"
  local start session answer=""
  start=$(now_ms)
  session=$(curl -s -X POST "$base/session" -d "$caps" | session_of)
  [[ -n "$session" ]] || { echo "no session for $name:" >&2; cat "$work/driver.log" >&2; exit 1; }
  until [[ "$answer" == '"1.2.20"' ]]; do answer=$(exec_async "$session" "$first_call" | value_of); done
  startup[$name]+=" $(($(now_ms) - start))"
  rtt[$name]+=" $(printf '%.3f' "$(exec_async "$session" "$round_trips" | value_of)")"
  sleep 3  # let the page settle
  local ui procs r p total_rss=0 total_pss=0
  ui=$(pgrep -n -f "^$program" || true)
  procs="$ui $(descendants "$ui")"
  for pid in $procs; do
    r=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    p=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total_rss=$((total_rss + ${r:-0})) total_pss=$((total_pss + ${p:-0}))
  done
  rss[$name]+=" $total_rss"
  pss[$name]+=" $total_pss"
  local t0 t1
  t0=$(ticks_of $procs)
  sleep "$idle_seconds"
  t1=$(ticks_of $procs)
  cpu[$name]+=" $(awk -v d=$((t1 - t0)) -v hz="$hz" -v s="$idle_seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')"
  curl -s -X DELETE "$base/session/$session" >/dev/null
  sleep 1
}

for run in $(seq "$runs"); do
  measure bare "$bare" --automation
  measure station "$station" --automation --mode=kitchen
  [[ -n "${BENCH_VERBOSE:-}" ]] && echo "run $run done" >&2
done

echo "load at the end: $(uptime)"
printf '%-34s %12s %12s %8s\n' "figure (median of $runs)" bare station ratio
row() {  # label unit array-name
  local label="$1" unit="$2"
  local -n values="$3"
  local b s
  b=$(median ${values[bare]})
  s=$(median ${values[station]})
  printf '%-34s %12s %12s %8s\n' "$label" "$b $unit" "$s $unit" "$(ratio "$s" "$b")"
}
row "start to first answer" ms startup
row "bridge round trip" ms rtt
row "RSS of all processes" KiB rss
row "PSS of all processes" KiB pss
row "idle CPU over ${idle_seconds} s" "%" cpu
echo "runs, bare:    start ${startup[bare]} | rtt ${rtt[bare]} | cpu ${cpu[bare]}"
echo "runs, station: start ${startup[station]} | rtt ${rtt[station]} | cpu ${cpu[station]}"
