#!/usr/bin/env bash
# Builds the libFuzzer targets with Debian's clang (ASan and UBSan on) and
# runs each for FUZZ_SECONDS (30 by default). The corpus of each target is
# its seeds here, the regression seeds (numbers beyond a double, values
# nested 100,000 deep), the golden receipts and the tests' JSON fixtures.
# A crash fails the run and prints the input that caused it.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"
seconds="${FUZZ_SECONDS:-30}"
build="${FUZZ_BUILD_DIR:-build-fuzz}"
targets=(station_package_fuzz receipt_fuzz bridge_message_fuzz json_reader_fuzz lan_message_fuzz)

echo "== fuzz build ($build)"
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_BUILD_FUZZ=ON \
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

status=0
summary=()
for target in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$target"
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
  artifacts="$build/fuzz-artifacts/$target/"
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  log="$build/fuzz-$target.log"
  echo "== fuzz $target (${seconds}s)"
  if "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts" "$corpus" >"$log" 2>&1; then
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?')"
    echo "$target: $runs executions, no crash"
    summary+=("$target $runs")
  else
    status=1
    tail -n 60 "$log"
    for input in "$artifacts"*; do
      [[ -f "$input" ]] || continue
      echo "-- input $(basename "$input") ($(wc -c <"$input") bytes), base64:"
      head -c 4096 "$input" | base64
    done
    echo "❌ $target crashed"
  fi
done
echo "== fuzz executions in ${seconds}s: ${summary[*]}"
exit "$status"
