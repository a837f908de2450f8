#!/usr/bin/env bash
# What drawing the app costs on each scene-graph backend: starts the app on a
# private X server (Xvfb, so OpenGL is Mesa's software rasteriser) showing a
# scene, waits for it to settle, then samples the process for a while. The
# scenes: "waveform", the closed panel with the media wing's waveform moving;
# "mascot", the open panel on the notes page with the header's mascot moving;
# "home", the main window on Home at a first launch (a fresh home), where
# today's seed sways in its ground; "garden", the same over the demonstration
# garden, where today's sapling sways. The main window's other sections, which
# should hold still at rest, are scenes of their own: "plan", "focus",
# "corvel", "account" and "settings". Each round runs every backend once per scene, in
# turn, and the medians are printed per scene with the spread (lowest to
# highest) and the ratio of OpenGL to the software renderer.
#
# Beside them, in each round, runs the yardstick "floor" (bench_render_floor,
# beside the app in the build): a bare Qt Quick window of the panel's size on
# the software renderer, with one item of the scene's moving size redrawn 30
# times a second (the plant's 164 x 164 for "home"; the still sections have
# none). It is the least Qt Quick spends on such a scene on this machine;
# "x floor" is a backend's CPU over the floor's, the median of the rounds'
# ratios with their spread.
#
#   bench/render-cost.sh [seconds per sample] [rounds] [app]
#
# SCENES="waveform" (or any of the scenes above) measures those scenes, all
# of them by default but the still sections; BACKENDS="chosen" one backend.
# FLOOR=<program> names the yardstick; FLOOR=none leaves it out.
#
# Backends: "opengl" is Qt's default (QT_QUICK_BACKEND=rhi, OpenGL through
# Mesa), "software" is Qt Quick's software renderer, "chosen" is what the app
# picks by itself. Figures: cpu = share of one core over the sample (utime +
# stime from /proc/<pid>/stat), wakeups = context switches of all its threads
# per second, frames = frames drawn per second in all its windows (Qt's
# render-loop timing lines, which every program here writes), threads and rss
# at the end of the sample, map = milliseconds from the start of the process
# to its first window becoming viewable.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-10}
rounds=${2:-3}
app=${3:-build/release/bin/quelby}
floor=${FLOOR:-$(dirname "$app")/../bench/bench_render_floor}
# Seconds from the first window's mapping to the sample: the main window
# comes up after the panel, and its page's first moments must pass.
settle_for() {
  case $1 in
    waveform | mascot) echo 3 ;;
    *) echo 8 ;;
  esac
}
[ -x "$app" ] || { echo "no app at $app (build it first: see the README)" >&2; exit 2; }
if [ "$floor" = none ]; then
  floor=""
elif [ ! -x "$floor" ]; then
  echo "no yardstick at $floor (build the bench_render_floor target, or FLOOR=none)" >&2
  exit 2
fi
for tool in Xvfb xev stdbuf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid=""
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# A display number of Xvfb's own choosing, so nothing else on the machine is touched.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

# Private folders, and a session bus address that leads nowhere, so no bus is
# started on the app's behalf and both backends see the same desktop.
mkdir -p "$work/home" "$work/run" && chmod 700 "$work/run"
base_env=(env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u QT_QPA_PLATFORM
  DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
  DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus")
scene_args() {
  case $1 in
    waveform) echo "--allow-second --pin --state=compact --compact=media --demo" ;;
    mascot) echo "--allow-second --pin --state=expanded --page=notes --demo" ;;
    # A fresh home is a first launch; asked for, the main window opens on Home
    # at once, where a first launch without a sign-in service onboards first.
    home) echo "--allow-second --open-main=home" ;;
    # The same over the demonstration garden, whose tree today is a sapling.
    garden) echo "--allow-second --open-main=home --garden-demo" ;;
    plan | focus | corvel | account | settings) echo "--allow-second --open-main=$1" ;;
    *) echo "unknown scene $1" >&2; exit 2 ;;
  esac
}
# The size of what moves in a scene: the waveform's five bars, the mascot's
# drawing, the garden's plant; nothing moves in the other sections.
floor_args() {
  case $1 in
    waveform) echo "23 14" ;;
    mascot) echo "28 28" ;;
    home | garden) echo "164 164" ;;
  esac
}
tck=$(getconf CLK_TCK)

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
switches() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^(non)?voluntary_ctxt_switches/ { n += $2 } END { print n + 0 }'
}
field() { awk -v key="$2:" '$1 == key { print $2 }' "/proc/$1/status"; }
now_ms() { date +%s%3N; }

frames() { grep -c '[Ff]rame rendered' "$1" || true; }

# One run: prints "cpu wakeups threads rss_mb map_ms frames_per_s".
sample() {
  local backend=$1 scene=$2 extra=()
  local program=$app app_args
  read -r -a app_args <<<"$(scene_args "$scene")"
  case $backend in
    opengl) extra=(QT_QUICK_BACKEND=rhi) ;;
    software) extra=(QT_QUICK_BACKEND=software) ;;
    chosen) extra=() ;;
    floor)
      program=$floor
      read -r -a app_args <<<"$(floor_args "$scene")"
      ;;
  esac
  # xev reports the root window's children being mapped: the first one is the panel.
  coproc XEV { exec stdbuf -oL xev -display "$display" -root -event substructure 2>/dev/null; }
  sleep 0.3
  local started line map=-1
  started=$(now_ms)
  # A fresh home per run, so every launch of the app is a first one.
  rm -rf "$work/home" && mkdir -p "$work/home"
  "${base_env[@]}" "${extra[@]}" QT_LOGGING_RULES="qt.scenegraph.time.renderloop.debug=true" \
    "$program" "${app_args[@]}" >"$work/app.log" 2>&1 &
  app_pid=$!
  while read -r -t 10 line <&"${XEV[0]}"; do
    if [[ $line == MapNotify* ]]; then
      map=$(( $(now_ms) - started ))
      break
    fi
  done
  kill "$XEV_PID" 2>/dev/null; wait "$XEV_PID" 2>/dev/null || true
  sleep "$(settle_for "$scene")"
  local t0 s0 f0 t1 s1 f1
  t0=$(cpu_ticks "$app_pid"); s0=$(switches "$app_pid"); f0=$(frames "$work/app.log")
  sleep "$seconds"
  t1=$(cpu_ticks "$app_pid"); s1=$(switches "$app_pid"); f1=$(frames "$work/app.log")
  local threads rss
  threads=$(field "$app_pid" Threads)
  rss=$(field "$app_pid" VmRSS)
  kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
  awk -v dt="$((t1 - t0))" -v ds="$((s1 - s0))" -v tck="$tck" -v s="$seconds" -v th="$threads" -v rss="$rss" -v map="$map" \
    -v df="$((f1 - f0))" 'BEGIN { printf "%.2f %.0f %d %.0f %d %.1f\n", 100 * dt / tck / s, ds / s, th, rss / 1024, map, df / s }'
}

read -r -a backends <<<"${BACKENDS:-opengl software chosen}"
[ -n "$floor" ] && backends+=(floor)
read -r -a scenes <<<"${SCENES:-waveform mascot home}"
for scene in "${scenes[@]}"; do scene_args "$scene" >/dev/null; done
for ((r = 1; r <= rounds; r++)); do
  for scene in "${scenes[@]}"; do
    for b in "${backends[@]}"; do
      [ "$b" = floor ] && [ -z "$(floor_args "$scene")" ] && continue
      echo "$scene $b $(sample "$b" "$scene") $r" >>"$work/samples"
    done
  done
  echo "round $r of $rounds done" >&2
done

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
declare -A med
row='%-9s %8s %14s %9s %14s %8s %8s %8s %8s\n'
for scene in "${scenes[@]}"; do
  echo "render cost, scene $scene, ${seconds}s samples, median of $rounds rounds ($(nproc) cores)"
  printf "$row" backend "cpu %" "cpu spread" wakeups/s "wakeup spread" frames/s threads "rss MB" "map ms"
  for b in "${backends[@]}"; do
    grep -q "^$scene $b " "$work/samples" || continue
    for col in 3 4 5 6 7 8; do
      med[$b,$col]=$(awk -v s="$scene" -v b="$b" -v c="$col" '$1 == s && $2 == b { print $c }' "$work/samples" | median)
    done
    printf "$row" "$b" "${med[$b,3]}" \
      "$(awk -v s="$scene" -v b="$b" '$1 == s && $2 == b { print $3 }' "$work/samples" | spread)" "${med[$b,4]}" \
      "$(awk -v s="$scene" -v b="$b" '$1 == s && $2 == b { print $4 }' "$work/samples" | spread)" \
      "${med[$b,8]}" "${med[$b,5]}" "${med[$b,6]}" "${med[$b,7]}"
  done
  if [ -n "${med[opengl,3]:-}" ] && [ -n "${med[software,3]:-}" ]; then
    printf "$row" "gl/sw" \
      "$(ratio "${med[opengl,3]}" "${med[software,3]}")x" "" "$(ratio "${med[opengl,4]}" "${med[software,4]}")x" "" "" \
      "$(ratio "${med[opengl,5]}" "${med[software,5]}")x" "$(ratio "${med[opengl,6]}" "${med[software,6]}")x" \
      "$(ratio "${med[opengl,7]}" "${med[software,7]}")x"
  fi
  if [ -n "$floor" ]; then
    for b in "${backends[@]}"; do
      [ "$b" = floor ] && continue
      # Each round's ratio, so both sides of a ratio saw the same moment of a noisy machine.
      ratios=$(awk -v s="$scene" -v b="$b" '
        $1 == s && $2 == b { app[$9] = $3 }
        $1 == s && $2 == "floor" { fl[$9] = $3 }
        END { for (r in app) if (fl[r] > 0) printf "%.2f\n", app[r] / fl[r] }' "$work/samples")
      [ -n "$ratios" ] && printf '%-9s %8s %14s\n' "$b x floor" "$(median <<<"$ratios")x" "$(spread <<<"$ratios")"
    done
  fi
  unset med
  declare -A med
done
