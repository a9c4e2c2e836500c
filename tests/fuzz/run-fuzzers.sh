#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang (ASan and UBSan on) and
# runs each for FUZZ_SECONDS (30 by default). The corpus of each target is
# its seeds here, the regression seeds (numbers beyond a double, values
# nested 100,000 deep), the golden receipts and the tests' JSON fixtures.
# A crash fails the run and prints the input that caused it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"
source scripts/phases.sh
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
targets=(station_package_fuzz receipt_fuzz bridge_message_fuzz json_reader_fuzz lan_message_fuzz)
# The targets run side by side, one per core.
jobs="${FUZZ_JOBS:-$(nproc)}"

phase "fuzz build"
# -O1 with line tables only, as sanitizer builds usually are: a crash's stack
# still names its lines, and the build costs far less than -O2 -g.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_BUILD_FUZZ=ON -DCVL_UNITY_BUILD=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only -DNDEBUG" \
  -DCVL_BUILD_TESTS=OFF -DCVL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target cvl_fuzzers

# The regression seeds too deep to keep in the repository are made here.
regression="$build/fuzz-regression"
rm -rf "$regression"
mkdir -p "$regression"
cp tests/fuzz/seeds/regression/* "$regression/"
{ head -c 100000 /dev/zero | tr '\0' '['; head -c 100000 /dev/zero | tr '\0' ']'; } >"$regression/deep-array-100000"
{ printf '{"a":%.0s' $(seq 100000); printf '1'; head -c 100000 /dev/zero | tr '\0' '}'; } \
  >"$regression/deep-object-100000"

# Runs one target into $build/fuzz-$target.log; its last line of
# $build/fuzz-$target.result is "ok RUNS" or "crash".
fuzz_one() {
  local target="$1"
  local corpus="$build/fuzz-corpus/$target"
  rm -rf "$corpus"
  mkdir -p "$corpus"
  cp "$regression"/* "$corpus/"
  if [[ -d tests/fuzz/seeds/$target ]]; then cp tests/fuzz/seeds/"$target"/* "$corpus/"; fi
  case "$target" in
    receipt_fuzz | json_reader_fuzz | station_package_fuzz | lan_message_fuzz)
      for f in tests/printing/golden/*.json; do cp "$f" "$corpus/golden-$(basename "$f")"; done
      ;;
  esac
  if [[ "$target" == json_reader_fuzz ]]; then
    cp tools/cloud-standin/fixtures/*.json "$corpus/" 2>/dev/null || true
  fi
  local artifacts="$build/fuzz-artifacts/$target/"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  local log="$build/fuzz-$target.log"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1; then
    echo "ok $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')" \
      >"$build/fuzz-$target.result"
  else
    echo crash >"$build/fuzz-$target.result"
  fi
}

phase "fuzz runs (${seconds}s each, $jobs at a time)"
running=0
for target in "${targets[@]}"; do
  rm -f "$build/fuzz-$target.result"
  fuzz_one "$target" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
summary=()
for target in "${targets[@]}"; do
  result="$(cat "$build/fuzz-$target.result" 2>/dev/null || echo crash)"
  if [[ "$result" == ok* ]]; then
    runs="${result#ok }"
    echo "$target: $runs executions, no crash"
    summary+=("$target $runs")
  else
    status=1
    tail -n 60 "$build/fuzz-$target.log"
    for input in "$build/fuzz-artifacts/$target/"*; do
      [[ -f "$input" ]] || continue
      echo "-- input $(basename "$input") ($(wc -c <"$input") bytes), base64:"
      head -c 4096 "$input" | base64
    done
    echo "❌ $target crashed"
  fi
done
phase_end
echo "== fuzz executions in ${seconds}s: ${summary[*]}"
exit "$status"
