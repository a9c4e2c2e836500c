#!/usr/bin/env bash
# Installs what is missing, builds everything (host and web application) and
# runs every test: format checks, the host's CTest suite, the web tests.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

./scripts/install-deps.sh

echo "== format checks"
mapfile -t cxx_files < <(git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp' 'bench/*.cpp' 'tools/*.cpp')
if ((${#cxx_files[@]})); then
  clang-format --dry-run -Werror "${cxx_files[@]}"
fi
(cd web && npm run --silent lint)

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

echo "== host tests"
jobs="$(nproc)"
(cd build && ctest --output-on-failure --timeout 600 -j "$jobs")

echo "== web tests"
(cd web && npm test --silent)
(cd tools/cloud-standin && npm test --silent)
# The payment and phone-system stand-ins run on the cloud stand-in's packages.
(cd tools/payment-standins && npm test --silent)
(cd tools/phone-standin && npm test --silent)
if [[ -f web/tests/run-browser-tests.sh ]]; then
  web/tests/run-browser-tests.sh
fi
echo "== all tests passed"
