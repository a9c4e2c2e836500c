# Sourced by the test scripts: times each phase of a run (wall seconds and
# the CPU seconds of every process it waited for) and prints them as a table,
# so a change that grows the run shows which phase grew.
#
# phase NAME     ends the current phase (if any) and starts NAME
# phase_end      ends the current phase
# phase_report   prints the table of every phase recorded in $CVL_PHASE_LOG
#
# Runs that nest (CI's run around the test command) share one log through
# CVL_PHASE_LOG; the outermost run prints the report, also when a phase fails.

if [[ -z "${CVL_PHASE_LOG:-}" ]]; then
  CVL_PHASE_LOG="$(mktemp -t cvl-phases-XXXXXX)"
  export CVL_PHASE_LOG
  cvl_phase_owner=1
  trap phase_report EXIT
else
  cvl_phase_owner=0
  trap phase_end EXIT
fi
cvl_phase_name=""

# Sets cvl_cpu_now to the CPU seconds (user + system) of this shell's
# waited-for children so far. Called in this shell, never in $(...).
cvl_children_cpu() {
  local -a t
  # `times` prints the shell's own line, then its children's: "0m1.5s 0m0.2s".
  # It must run in this shell (a subshell has no children of its own yet).
  times >"$CVL_PHASE_LOG.times"
  mapfile -t t <"$CVL_PHASE_LOG.times"
  local line="${t[1]}" total=0 part minutes seconds
  for part in $line; do
    minutes="${part%%m*}"
    seconds="${part#*m}"
    seconds="${seconds%s}"
    total="$(awk -v a="$total" -v m="$minutes" -v s="$seconds" 'BEGIN { printf "%.1f", a + m * 60 + s }')"
  done
  cvl_cpu_now="$total"
}

# The machine's busy CPU seconds so far, all cores (0 where /proc/stat is
# missing). Unlike the waited-for children's time it also holds what the
# tests' own daemons used (the stations' web processes, Xvfb); on a machine
# that runs nothing else, as CI's, it is the run's CPU cost.
cvl_machine_busy() {
  awk -v hz="$(getconf CLK_TCK 2>/dev/null || echo 100)" \
    '/^cpu / { printf "%.1f", ($2 + $3 + $4 + $7 + $8 + $9) / hz; found = 1 } END { if (!found) print 0 }' \
    /proc/stat 2>/dev/null || echo 0
}

phase_end() {
  [[ -n "$cvl_phase_name" ]] || return 0
  local now cpu busy
  now="$(date +%s.%N)"
  cvl_children_cpu
  cpu="$cvl_cpu_now"
  busy="$(cvl_machine_busy)"
  awk -v n="$cvl_phase_name" -v w0="$cvl_phase_wall" -v w1="$now" -v c0="$cvl_phase_cpu" -v c1="$cpu" \
    -v b0="$cvl_phase_busy" -v b1="$busy" \
    'BEGIN { printf "%s\t%.0f\t%.0f\t%.0f\n", n, w1 - w0, c1 - c0, b1 - b0 }' >>"$CVL_PHASE_LOG"
  cvl_phase_name=""
}

phase() {
  phase_end
  cvl_phase_name="$1"
  cvl_phase_wall="$(date +%s.%N)"
  cvl_children_cpu
  cvl_phase_cpu="$cvl_cpu_now"
  cvl_phase_busy="$(cvl_machine_busy)"
  echo "== $1"
}

phase_report() {
  phase_end
  [[ "$cvl_phase_owner" == 1 && -f "$CVL_PHASE_LOG" ]] || return 0
  echo "== phases ($(nproc) cores): wall s, CPU s of the processes waited for, machine's busy CPU s"
  awk -F'\t' '{ printf "  %-36s %6d %8d %8d\n", $1, $2, $3, $4; w += $2; c += $3; b += $4 }
    END { printf "  %-36s %6d %8d %8d\n", "total", w, c, b }' "$CVL_PHASE_LOG"
  rm -f "$CVL_PHASE_LOG" "$CVL_PHASE_LOG.times"
}
