#!/usr/bin/env bash
# Builds the page against the cloud stand-in and drives it in Debian's
# Chromium; each test file starts and stops its stand-in, static server and
# browser itself. The LAN test also runs the host build's lan_server_host
# (build/tests, or the path in CVL_LAN_SERVER_HOST).
#
# The files run side by side, one per core (CVL_BROWSER_JOBS overrides), and
# share one Vite build per page variant through CVL_PAGE_CACHE.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
# One test file per line, in name order, so that branches adding files
# rarely touch the same lines.
files=(
  tests/browser/allOrders.test.ts
  tests/browser/boot.test.ts
  tests/browser/catalogue.test.ts
  tests/browser/communication-screen.test.ts
  tests/browser/communication.test.ts
  tests/browser/customer-display.test.ts
  tests/browser/delivery.test.ts
  tests/browser/group-orders.test.ts
  tests/browser/growth-tabs.test.ts
  tests/browser/growth.test.ts
  tests/browser/guests.test.ts
  tests/browser/hardware.test.ts
  tests/browser/headOffice.test.ts
  tests/browser/help.test.ts
  tests/browser/incomingAlerts.test.ts
  tests/browser/kitchen.test.ts
  tests/browser/lan.test.ts
  tests/browser/layout.test.ts
  tests/browser/menuManager.test.ts
  tests/browser/orderTaking.test.ts
  tests/browser/osk.test.ts
  tests/browser/outage.test.ts
  tests/browser/outbox.test.ts
  tests/browser/payments.test.ts
  tests/browser/pos-checkout.test.ts
  tests/browser/pos-screen.test.ts
  tests/browser/printing.test.ts
  tests/browser/settings.test.ts
  tests/browser/signin.test.ts
  tests/browser/station-layout.test.ts
  tests/browser/staff.test.ts
  tests/browser/tables.test.ts
  tests/browser/telephony-providers.test.ts
  tests/browser/vault.test.ts
  tests/browser/website.test.ts
)
jobs="${CVL_BROWSER_JOBS:-$(nproc)}"
CVL_PAGE_CACHE="$(mktemp -d -t cvl-page-cache-XXXXXX)"
export CVL_PAGE_CACHE
trap 'rm -rf "$CVL_PAGE_CACHE"' EXIT
node --import tsx --test --test-concurrency="$jobs" "${files[@]}"
