#!/usr/bin/env bash
# Whether the panel ever shows black where it draws nothing on a desktop
# without a compositor: starts a private Xvfb with openbox (no compositor) on a
# magenta background, runs the app through a script of changes (peek, open,
# close, an activity, a banner, the palette, a click on the closed panel's
# activity) and looks at the screen every few milliseconds with
# bench_outline_frames. Prints the faulty frames and a summary per round.
#
#   bench/outline-frames.sh [rounds] [build dir] [interval ms]
#
# APP=PATH runs another build of the app. SAVE=DIR keeps the screen of each faulty frame as a PNG; VERBOSE=1 prints every frame.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-1}
build=${2:-build/release}
interval=${3:-16}
app=${APP:-$build/bin/quelby}
sampler=$build/bench/bench_outline_frames
for file in "$app" "$sampler"; do
  [ -x "$file" ] || { echo "no $file (build the quelby and bench_outline_frames targets first)" >&2; exit 2; }
done
for tool in Xvfb openbox xsetroot; do
  command -v "$tool" >/dev/null || { echo "$tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
wm_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1512x982x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"
openbox >"$work/openbox.log" 2>&1 &
wm_pid=$!
sleep 1
xsetroot -solid '#ff00ff'

mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
# Seconds after the panel is made (the sampler counts from when it finds the window).
triggers="peek@2,peek:off@3.2,hub:dashboard@4.5,collapse@6.5,activity:media@8,collapse@10,alert:battery@11.5,dismiss@13,alert:input@13.5,dismiss@15.5"
input=(--key=17 --key=19 --move=20.5:756,600 --click=21.5:756,10 --move=23:756,700)

for ((r = 1; r <= rounds; r++)); do
  env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND HOME="$work/home" XDG_RUNTIME_DIR="$work/run" \
    XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache" \
    DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" QT_QPA_PLATFORM=xcb \
    "$app" --allow-second --demo "--trigger=$triggers" >"$work/app.log" 2>&1 &
  app_pid=$!
  "$sampler" --seconds=26 --interval="$interval" "${input[@]}" ${SAVE:+--save="$SAVE/round-$r"} ${VERBOSE:+--verbose} || true
  kill "$app_pid" 2>/dev/null; wait "$app_pid" 2>/dev/null || true; app_pid=""
  echo "round $r of $rounds done" >&2
done
