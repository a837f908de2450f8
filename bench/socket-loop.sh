#!/usr/bin/env bash
# What hosts that connect to the app's browser socket in a loop cost it: the
# app runs on a private X server with openbox, a session bus and PulseAudio
# (each when installed) in a fresh home; per round and for 1 and for 32
# looping peers, bench_socket_loop gives the visits a second, the app's
# memory at rest and at its peak, and its GUI thread's delay (the longest,
# the 99th percentile, and the longest in the seconds after the loop).
#
#   bench/socket-loop.sh [seconds] [rounds] [build dir]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-15}
rounds=${2:-1}
build=${3:-build/release}
app="$build/bin/quelby"
tool="$build/bench/bench_socket_loop"
[ -x "$app" ] && [ -x "$tool" ] ||
  { echo "build quelby and bench_socket_loop in $build first (see the README)" >&2; exit 2; }

source bench/private-desktop.sh

for peers in 1 32; do
  for round in $(seq "$rounds"); do
    rm -rf "$work/home/app" && mkdir -p "$work/home/app"
    env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u QT_QPA_PLATFORM \
      DISPLAY="$display" HOME="$work/home/app" XDG_RUNTIME_DIR="$work/run" \
      XDG_CONFIG_HOME="$work/home/app/config" XDG_DATA_HOME="$work/home/app/data" \
      XDG_CACHE_HOME="$work/home/app/cache" DBUS_SESSION_BUS_ADDRESS="$bus" PULSE_SERVER="$pulse" \
      "$tool" --peers="$peers" --seconds="$seconds" -- "$app" --allow-second
  done
done
