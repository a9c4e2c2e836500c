#!/usr/bin/env bash
# Installs what is missing, builds everything (host and web application) and
# runs every test: format checks, the host's CTest suite, the web tests.
# Ends with each phase's wall and CPU seconds.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
source scripts/phases.sh
jobs="$(nproc)"

phase "packages"
./scripts/install-deps.sh

phase "format checks"
mapfile -t cxx_files < <(git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'tools/*.cpp')
if ((${#cxx_files[@]})); then
  printf '%s\0' "${cxx_files[@]}" | xargs -0 -n 40 -P "$jobs" clang-format --dry-run -Werror
fi
(cd web && npm run --silent lint)

phase "build"
# No debug information: the tests do not need it, and it is a third of the
# compile time. Sources compile in batches (a unity build). The benchmarks are
# built too, so that they keep building.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCVL_DEBUG_INFO=OFF -DCVL_UNITY_BUILD=ON -DCVL_BUILD_TESTS=ON -DCVL_BUILD_BENCH=ON
cmake --build build

phase "host tests"
(cd build && ctest --output-on-failure --timeout 600 -j "$jobs")

phase "web unit tests"
(cd web && npm test --silent)

phase "stand-in tests"
(cd tools/cloud-standin && npm test --silent)
# The payment and phone-system stand-ins run on the cloud stand-in's packages.
(cd tools/payment-standins && npm test --silent)
(cd tools/phone-standin && npm test --silent)

phase "browser tests"
if [[ -f web/tests/run-browser-tests.sh ]]; then
  web/tests/run-browser-tests.sh
fi
phase_end
echo "== all tests passed"
