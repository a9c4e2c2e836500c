#!/bin/sh
# Runs a test program in a network namespace of its own, with only its own
# loopback. A station's page talks to 127.0.0.1:5000, so each station test
# then meets its own cloud stand-in there, and station tests run side by side
# instead of one at a time. Used by CTest when it runs as root (see
# tests/CMakeLists.txt).
set -e
# With only a loopback, GLib's network monitor reports no network and the page
# would take itself for offline; its plain monitor reports the network there.
export GIO_USE_NETWORK_MONITOR=base
exec unshare --net sh -c 'ip link set lo up && exec "$@"' own-network "$@"
