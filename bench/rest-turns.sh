#!/usr/bin/env bash
# How long the resting app's GUI thread stays away from its event loop: the
# app runs, pinned to two cores (CORES, default 4,5), on a private X server
# with openbox, a private session bus and PulseAudio (each when installed;
# BUS=none leaves the bus and the sound server out), in a home it has
# launched in before, with nothing playing and the panel closed. strace
# records each wait of the GUI thread for events (poll); a turn is the time
# from the end of one wait to the start of the next: what ran in between
# held every event, timer and frame back. Per round, after the app has
# settled, the longest turn over the given seconds and when it came (seconds
# after the launch), the 99.9th percentile and the number of turns over one
# frame (16 ms); with the median and spread of the rounds.
# WRITEBACK=1 runs each round beside another program that rewrites a large
# file in the app's home over and over (as a build's writeback does), on
# cores of its own (WRITEBACK_CORES, default 6,7): a synced write of the
# app's then waits for the disk, and any made on the GUI thread shows as a
# long turn.
#
#   bench/rest-turns.sh [seconds] [rounds] [app]
#
# strace's own stops add a few microseconds to each poll, not to the work
# between two polls. TRACE=all traces every system call of the GUI thread
# instead (slower, but the trace, kept in TRACE_DIR when set, shows what the
# longest turn did).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-120}
rounds=${2:-3}
app=${3:-build/release/bin/quelby}
cores=${CORES:-4,5}
settle=10
warmup=35
[ -x "$app" ] || { echo "no app at $app (build it first: see the README)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
if ! command -v strace >/dev/null; then
  echo "installing strace" >&2
  apt-get install -y strace >/dev/null || { echo "strace is missing (apt-get install strace)" >&2; exit 2; }
fi

source bench/private-desktop.sh
if [ "${BUS:-}" = none ]; then
  bus="unix:path=$work/no-bus"
  pulse="unix:/nonexistent/quelby-no-server"
  desktop=(openbox)
fi

app_env=(env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u QT_QPA_PLATFORM -u CORVEL_DEBUG
  DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
  DBUS_SESSION_BUS_ADDRESS="$bus" PULSE_SERVER="$pulse")
calls=(--seccomp-bpf -e trace=poll,ppoll)
[ "${TRACE:-}" = all ] && calls=()

echo "warming up (${warmup}s)" >&2
"${app_env[@]}" taskset -c "$cores" "$app" --allow-second >"$work/app.log" 2>&1 &
app_pid=$!
sleep "$warmup"
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""

writer_pid=""
stop_writer() {
  if [ -n "$writer_pid" ]; then
    pkill -P "$writer_pid" 2>/dev/null || true
    kill "$writer_pid" 2>/dev/null || true
    wait "$writer_pid" 2>/dev/null || true
  fi
  writer_pid=""
}
trap 'stop_writer; cleanup' EXIT
start_writer() {
  [ "${WRITEBACK:-}" = 1 ] || return 0
  # 256 MB written, then synced, again and again, on the app's file system.
  taskset -c "${WRITEBACK_CORES:-6,7}" bash -c \
    'while :; do dd if=/dev/zero of="$1/home/writeback.bin" bs=1M count=256 conv=fsync status=none; done' \
    writer "$work" &
  writer_pid=$!
}

for ((r = 1; r <= rounds; r++)); do
  rm -f "$work"/trace.*
  start_writer
  # strace follows every thread into a file of its own (trace.<thread>); the
  # GUI thread's is the one named after the process.
  "${app_env[@]}" taskset -c "$cores" strace -f -ff "${calls[@]}" -e signal=none -ttt -T -o "$work/trace" \
    "$app" --allow-second >"$work/app.log" 2>&1 &
  app_pid=$!
  for _ in $(seq 100); do
    gui=$(pgrep -P "$app_pid" -x quelby || true)
    [ -n "$gui" ] && break
    sleep 0.05
  done
  [ -n "$gui" ] || { echo "the app did not start:" >&2; cat "$work/app.log" >&2; exit 1; }
  launched=$(date +%s.%N)
  sleep "$settle"
  from=$(date +%s.%N)
  sleep "$seconds"
  to=$(date +%s.%N)
  kill "$gui"; wait "$app_pid" 2>/dev/null || true; app_pid=""
  stop_writer
  # "<start> poll(...) = ... <duration>": a turn runs from one poll's end to
  # the next one's start. One line per turn in the window: "<ms> <end of the
  # poll before it, in seconds after the launch>".
  awk -v from="$from" -v to="$to" -v launched="$launched" '
    / poll\(| ppoll\(/ && /<[0-9.]+>$/ {
      t = $1 + 0; match($0, /<[0-9.]+>$/); d = substr($0, RSTART + 1, RLENGTH - 2) + 0
      if (end > 0 && t >= from && t <= to) printf "%.3f %.1f\n", (t - end) * 1000, end - launched
      end = t + d
    }' "$work/trace.$gui" | sort -g >"$work/turns"
  [ -s "$work/turns" ] || { echo "no turns of the GUI thread were traced" >&2; exit 1; }
  n=$(wc -l <"$work/turns")
  awk -v n="$n" 'NR == int(n * 0.999) || (NR == 1 && int(n * 0.999) == 0) { p = $1 } $1 > 16 { over++ }
    END { printf "%s %s %s %d %d\n", $1, $2, p, over + 0, n }' "$work/turns" >>"$work/rounds"
  [ -n "${TRACE_DIR:-}" ] && mkdir -p "$TRACE_DIR" && cp "$work/trace.$gui" "$TRACE_DIR/gui-thread.round$r"
  echo "round $r of $rounds: $(tail -n1 "$work/rounds" |
    awk '{ printf "longest %.1f ms at %.0f s, 99.9th %.2f ms, %d over 16 ms in %d turns", $1, $2, $3, $4, $5 }')" >&2
done

summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s (%s-%s)", m, v[1], v[NR] }'
}
echo "GUI-thread turns at rest: ${seconds}s after ${settle}s settling, $rounds rounds, median (lowest-highest); cores $cores"
echo "desktop: Xvfb${desktop[*]:+, }$(IFS=,; echo "${desktop[*]}" | sed 's/,/, /g')"
[ "${WRITEBACK:-}" = 1 ] && echo "beside a writeback loop (256 MB rewritten and synced, cores ${WRITEBACK_CORES:-6,7})"
printf '%-26s %s\n' "longest turn (ms)" "$(awk '{ print $1 }' "$work/rounds" | summary)"
printf '%-26s %s\n' "99.9th percentile (ms)" "$(awk '{ print $3 }' "$work/rounds" | summary)"
printf '%-26s %s\n' "turns over 16 ms" "$(awk '{ print $4 }' "$work/rounds" | summary)"
printf '%-26s %s\n' "longest came at (s)" "$(awk '{ printf "%.0f ", $2 }' "$work/rounds")"
exit 0
