#!/usr/bin/env bash
# The station program beside a bare WebKitGTK window (bench_bare_webview),
# under one private Xvfb, both driven through WebKitWebDriver in automation
# mode, alternately (bare, station, bare, station, ...) so that the machine's
# load falls on both alike. Run by hand, not by CTest. Per program:
#   - process start to the first command answered from the page (includes
#     the WebDriver session set-up, the same for both);
#   - page boot: from the document's response to DOMContentLoaded (its
#     scripts fetched and run), from the page's navigation timing;
#   - bridge round trip (1,000 sequential calls timed inside the page);
#   - RSS and PSS of all its processes once loaded, and the RSS of the UI,
#     web and network process each;
#   - idle CPU of all its processes, and of each, over IDLE_SECONDS on the
#     settled page (SETTLE_SECONDS after the round trips: the sign-in dialog
#     lets its field's focus go after 10 s untouched).
# With SIGNED_IN=1 each run also starts a station in its default entry, signs
# the demo manager in against the cloud stand-in (which it starts on port
# 5000, holding /tmp/cvl-port5000.lock for the whole run) and measures the
# idle CPU of the settled signed-in shell, beside a second idle window of the
# bare program.
# Each figure is printed as the station's median over the bare one's.
# Usage: bench/station_startup.sh [build folder] [runs]
#        (IDLE_SECONDS=20 SETTLE_SECONDS=12 SIGNED_IN=)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$here/build}"
runs="${2:-5}"
idle_seconds="${IDLE_SECONDS:-20}"
settle_seconds="${SETTLE_SECONDS:-12}"
signed_in="${SIGNED_IN:-}"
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

if [[ -n "$signed_in" ]]; then
  exec 9>/tmp/cvl-port5000.lock
  flock 9
  (cd "$here/tools/cloud-standin" && CVL_STANDIN_PORT=5000 exec node --import tsx src/main.ts) >"$work/standin.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 300); do curl -s -o /dev/null http://127.0.0.1:5000/ && break; sleep 0.1; done
  curl -s -o /dev/null http://127.0.0.1:5000/ || { echo "the cloud stand-in did not start:" >&2; cat "$work/standin.log" >&2; exit 1; }
fi

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1280x800x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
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
exec_sync() { curl -s -X POST "$base/session/$1/execute/sync" -d "{\"args\":[],\"script\":\"$2\"}"; }
element_of() { sed -n 's/.*"element-6066-11e4-a52e-4f735466cecf":"\([^"]*\)".*/\1/p'; }
find_element() {  # session css
  local id="" _
  for _ in $(seq 200); do
    id=$(curl -s -X POST "$base/session/$1/element" -d "{\"using\":\"css selector\",\"value\":\"$2\"}" | element_of)
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  echo "$id"
}
layout_script="return document.querySelector('.cvl-shell')?.getAttribute('data-layout') ?? 'loading';"
# The demo manager through the page's own sign-in dialog, as the station tests do.
sign_in_manager() {  # session
  local s="$1" attempt email password submit layout="" _
  for _ in $(seq 300); do
    layout=$(exec_sync "$s" "$layout_script" | value_of)
    [[ "$layout" != '"loading"' && -n "$layout" ]] && break
    sleep 0.1
  done
  # An earlier run's session comes back by itself.
  [[ "$layout" != '"sign-in"' && "$layout" != '"loading"' ]] && return 0
  for attempt in 1 2 3; do
    email=$(find_element "$s" ".cvl-login input[name=email]")
    password=$(find_element "$s" ".cvl-login input[name=password]")
    submit=$(find_element "$s" ".cvl-login-submit")
    [[ -n "$email" && -n "$password" && -n "$submit" ]] || continue
    curl -s -X POST "$base/session/$s/element/$email/clear" -d '{}' >/dev/null
    curl -s -X POST "$base/session/$s/element/$email/value" -d '{"text":"manager@demo.test"}' >/dev/null
    curl -s -X POST "$base/session/$s/element/$password/clear" -d '{}' >/dev/null
    curl -s -X POST "$base/session/$s/element/$password/value" -d '{"text":"demo-manager"}' >/dev/null
    curl -s -X POST "$base/session/$s/element/$submit/click" -d '{}' >/dev/null
    for _ in $(seq 150); do
      layout=$(exec_sync "$s" "$layout_script" | value_of)
      [[ "$layout" != '"sign-in"' && "$layout" != '"loading"' && -n "$layout" ]] && return 0
      sleep 0.1
    done
  done
  echo "the demo manager could not sign in (attempt $attempt)" >&2
  return 1
}
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }

first_call="const done = arguments[0]; if (!window.__CVL_HOST__) { done(null); return; } window.__CVL_HOST__.invoke('get_app_version').then(done, done);"
page_boot="const n = performance.getEntriesByType('navigation')[0]; return n ? Math.round(n.domContentLoadedEventEnd - n.responseEnd) : null;"
round_trips="const done = arguments[0]; (async () => { const t = performance.now(); for (let i = 0; i < 1000; i++) await window.__CVL_HOST__.invoke('get_app_version'); done((performance.now() - t) / 1000); })();"
hz=$(getconf CLK_TCK)

declare -A startup boot rtt rss pss rss_ui rss_web rss_net cpu cpu_ui cpu_web cpu_net
# Idle CPU of the processes, all together and each, over idle_seconds, as
# percentages of one core.
idle_cpu() {  # name ui-pid procs...
  local name="$1" ui="$2" pid
  shift 2
  local -A t0
  for pid in "$@"; do t0[$pid]=$(ticks_of "$pid"); done
  sleep "$idle_seconds"
  local all=0 ui_d=0 web_d=0 net_d=0 d comm
  for pid in "$@"; do
    d=$(($(ticks_of "$pid") - ${t0[$pid]}))
    # A process that ended meanwhile reads as 0 ticks; its last ticks are lost.
    if ((d < 0)); then
      [[ -n "${BENCH_VERBOSE:-}" ]] && echo "$name: process $pid ended while idle" >&2
      d=0
    fi
    all=$((all + d))
    comm=$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)
    if [[ "$pid" == "$ui" ]]; then ui_d=$((ui_d + d))
    elif [[ "$comm" == WebKitWebProces* ]]; then web_d=$((web_d + d))
    elif [[ "$comm" == WebKitNetworkPr* ]]; then net_d=$((net_d + d)); fi
  done
  local pct='BEGIN { printf "%.2f", 100 * d / hz / s }'
  cpu[$name]+=" $(awk -v d=$all -v hz="$hz" -v s="$idle_seconds" "$pct")"
  cpu_ui[$name]+=" $(awk -v d=$ui_d -v hz="$hz" -v s="$idle_seconds" "$pct")"
  cpu_web[$name]+=" $(awk -v d=$web_d -v hz="$hz" -v s="$idle_seconds" "$pct")"
  cpu_net[$name]+=" $(awk -v d=$net_d -v hz="$hz" -v s="$idle_seconds" "$pct")"
}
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
  boot[$name]+=" $(exec_sync "$session" "$page_boot" | value_of)"
  rtt[$name]+=" $(printf '%.3f' "$(exec_async "$session" "$round_trips" | value_of)")"
  sleep "$settle_seconds"  # let the page settle
  local ui procs r p total_rss=0 total_pss=0 ui_rss=0 web_rss=0 net_rss=0 comm
  ui=$(pgrep -n -f "^$program" || true)
  procs="$ui $(descendants "$ui")"
  for pid in $procs; do
    r=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
    p=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || echo 0)
    total_rss=$((total_rss + ${r:-0})) total_pss=$((total_pss + ${p:-0}))
    comm=$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)
    if [[ "$pid" == "$ui" ]]; then ui_rss=$((ui_rss + ${r:-0}))
    elif [[ "$comm" == WebKitWebProces* ]]; then web_rss=$((web_rss + ${r:-0}))
    elif [[ "$comm" == WebKitNetworkPr* ]]; then net_rss=$((net_rss + ${r:-0})); fi
  done
  rss[$name]+=" $total_rss"
  pss[$name]+=" $total_pss"
  rss_ui[$name]+=" $ui_rss"
  rss_web[$name]+=" $web_rss"
  rss_net[$name]+=" $net_rss"
  idle_cpu "$name" "$ui" $procs
  if [[ -n "$signed_in" && "$name" == bare ]]; then
    idle_cpu "bare signed-in" "$ui" $procs
  fi
  curl -s -X DELETE "$base/session/$session" >/dev/null
  sleep 1
}

# The station in its default entry with the demo manager signed in.
measure_signed_in() {
  local caps="{\"capabilities\":{\"alwaysMatch\":{\"webkitgtk:browserOptions\":{\"binary\":\"$station\",\"args\":[\"--automation\"]}}}}"
  local session ui procs
  session=$(curl -s -X POST "$base/session" -d "$caps" | session_of)
  [[ -n "$session" ]] || { echo "no session for the signed-in station:" >&2; cat "$work/driver.log" >&2; exit 1; }
  sign_in_manager "$session" || exit 1
  sleep "$settle_seconds"
  ui=$(pgrep -n -f "^$station" || true)
  procs="$ui $(descendants "$ui")"
  idle_cpu "station signed-in" "$ui" $procs
  curl -s -X DELETE "$base/session/$session" >/dev/null
  sleep 1
}

load_start="$(uptime)"
for run in $(seq "$runs"); do
  measure bare "$bare" --automation
  measure station "$station" --automation --mode=kitchen
  [[ -n "$signed_in" ]] && measure_signed_in
  [[ -n "${BENCH_VERBOSE:-}" ]] && echo "run $run done" >&2
done

echo "load at the start: $load_start"
echo "load at the end: $(uptime)"
printf '%-34s %12s %12s %8s\n' "figure (median of $runs)" bare station ratio
row() {  # label unit array-name [station key] [bare key]
  local label="$1" unit="$2"
  local -n values="$3"
  local b s
  b=$(median ${values[${5:-bare}]})
  s=$(median ${values[${4:-station}]})
  printf '%-34s %12s %12s %8s\n' "$label" "$b $unit" "$s $unit" "$(ratio "$s" "$b")"
}
row "start to first answer" ms startup
row "page boot (response to DOM ready)" ms boot
row "bridge round trip" ms rtt
row "RSS of all processes" KiB rss
row "  UI process" KiB rss_ui
row "  web process" KiB rss_web
row "  network process" KiB rss_net
row "PSS of all processes" KiB pss
row "idle CPU over ${idle_seconds} s" "%" cpu
row "  UI process" "%" cpu_ui
row "  web process" "%" cpu_web
row "  network process" "%" cpu_net
if [[ -n "$signed_in" ]]; then
  row "idle CPU signed in" "%" cpu "station signed-in" "bare signed-in"
  row "  UI process" "%" cpu_ui "station signed-in" "bare signed-in"
  row "  web process" "%" cpu_web "station signed-in" "bare signed-in"
  row "  network process" "%" cpu_net "station signed-in" "bare signed-in"
fi
echo "runs, bare:    start ${startup[bare]} | boot ${boot[bare]} | rtt ${rtt[bare]} | cpu ${cpu[bare]}"
echo "runs, station: start ${startup[station]} | boot ${boot[station]} | rtt ${rtt[station]} | cpu ${cpu[station]}"
[[ -n "$signed_in" ]] && echo "runs, signed in: bare cpu ${cpu[bare signed-in]} | station cpu ${cpu[station signed-in]}"
true
