#!/usr/bin/env bash
# Starts the cloud stand-in on 127.0.0.1 (port CVL_STANDIN_PORT, default 5000).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
[[ -d node_modules ]] || npm ci --no-audit --no-fund
exec node --import tsx src/main.ts
