#!/usr/bin/env bash
# What the panel costs while nothing happens: the app runs on a private X
# server (Xvfb, with openbox when installed), a private session bus and a
# private PulseAudio daemon with a null output and a null input (each when
# installed), with a fresh home, nothing playing and the panel closed. A
# first launch, not sampled, lets the fresh home's one-off moments pass (the
# day's plan prompt comes 20 seconds after a launch, once a day); then each
# round starts the app afresh, lets it settle and samples it, and the median
# and spread (lowest-highest) of the rounds are printed. The rounds run twice:
# on that desktop, and on a bare one, with no session bus and no sound server
# (the app is given addresses where nobody answers), where nothing the app
# could retry or poll for is there.
#
#   bench/idle-cost.sh [seconds per sample] [rounds] [app]
#
# DESKTOPS="full" or DESKTOPS="bare" runs one of the two; CORES=4,5 pins the
# app to those cores.
#
# Figures: cpu = share of one core (the time its threads ran, from
# /proc/<pid>/task/*/schedstat, in nanoseconds), wake-ups = voluntary context
# switches of all its threads per second (a thread that sleeps and is woken
# again makes one; preemptions, which a busy machine adds, are left out), and
# the wake-ups of each thread by name, which shows where they come from.
# TIMERS=1 also runs the app with CORVEL_DEBUG set and prints its "TIMERS 30s"
# lines (the periodic timers that fired).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-30}
rounds=${2:-3}
app=${3:-build/release/bin/quelby}
settle=10
warmup=35
[ -x "$app" ] || { echo "no app at $app (build it first: see the README)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "Xvfb is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }

# The private desktop: Xvfb, openbox, a session bus and PulseAudio.
source bench/private-desktop.sh

# The app's environment on the desktop named "full" (with the bus and the
# sound server) or "bare" (without them).
app_env() {
  local app_bus=$bus app_pulse=$pulse
  if [ "$1" = bare ]; then
    app_bus="unix:path=$work/no-bus"
    app_pulse="unix:/nonexistent/quelby-no-server"
  fi
  app_env=(env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u QT_QPA_PLATFORM -u CORVEL_DEBUG
    DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
    XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
    DBUS_SESSION_BUS_ADDRESS="$app_bus" PULSE_SERVER="$app_pulse")
  [ "${TIMERS:-0}" = 1 ] && app_env+=(CORVEL_DEBUG=1)
  return 0
}
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ n += $1 } END { printf "%.0f\n", n }'; }
# "name switches" for every thread of the process.
thread_switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v name="$(tr ' ' _ <"$t/comm" 2>/dev/null)" \
      '/^voluntary_ctxt_switches/ { n += $2 } END { print name, n + 0 }' "$t/status" 2>/dev/null || true
  done
}

# One round: appends "cpu wakeups threads" to samples and the per-thread rates to threads.
launch() {
  "${app_env[@]}" ${CORES:+taskset -c "$CORES"} "$app" --allow-second >"$work/app.log" 2>&1 &
  app_pid=$!
  sleep "$1"
  kill -0 "$app_pid" 2>/dev/null || { echo "the app ended early:" >&2; cat "$work/app.log" >&2; exit 1; }
}
quit() { kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""; }

sample() {
  launch "$settle"
  local t0 t1
  t0=$(cpu_ns "$app_pid"); thread_switches "$app_pid" >"$work/before"
  sleep "$seconds"
  t1=$(cpu_ns "$app_pid"); thread_switches "$app_pid" >"$work/after"
  quit
  # Threads are matched by name and summed; one that came or went meanwhile counts from zero.
  awk -v s="$seconds" 'NR == FNR { b[$1] += $2; next } { a[$1] += $2 }
    END { for (n in a) printf "%s %.2f\n", n, (a[n] - b[n]) / s }' "$work/before" "$work/after" >>"$work/threads"
  awk -v dt="$((t1 - t0))" -v s="$seconds" -v th="$(wc -l <"$work/after")" \
    '{ w += $2 } END { printf "%.3f %.2f %d\n", 100 * dt / 1e9 / s, w / s, th }' \
    <(awk 'NR == FNR { b[$1] += $2; next } { a[$1] += $2 } END { for (n in a) print n, a[n] - b[n] }' \
      "$work/before" "$work/after") >>"$work/samples"
  if [ "${TIMERS:-0}" = 1 ]; then
    { grep -h '^TIMERS' "$work/app.log" || true; } | sed 's/^/  /' >>"$work/timers"
  fi
}

# "median (low-high)" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s (%s-%s)", m, v[1], v[NR] }'
}

echo "warming up (${warmup}s)" >&2
app_env full
launch "$warmup"
quit
echo "idle, nothing live: ${seconds}s samples, $rounds rounds, median (lowest-highest); $(nproc) cores"
for run in ${DESKTOPS:-full bare}; do
  app_env "$run"
  rm -f "$work/samples" "$work/threads" "$work/timers"
  for ((r = 1; r <= rounds; r++)); do
    sample
    echo "$run desktop: round $r of $rounds done" >&2
  done

  echo
  if [ "$run" = bare ]; then
    wm=""; [[ " ${desktop[*]} " == *" openbox "* ]] && wm=", openbox"
    echo "desktop: Xvfb$wm; no session bus, no sound server"
  else
    echo "desktop: Xvfb${desktop[*]:+, }$(IFS=,; echo "${desktop[*]}" | sed 's/,/, /g')"
  fi
  printf '%-22s %s\n' "cpu % of a core" "$(awk '{ print $1 }' "$work/samples" | summary)"
  printf '%-22s %s\n' "wake-ups/s" "$(awk '{ print $2 }' "$work/samples" | summary)"
  printf '%-22s %s\n' "threads" "$(awk '{ print $3 }' "$work/samples" | summary)"
  echo "wake-ups/s by thread (median of the rounds):"
  sort -k1,1 "$work/threads" | awk '
    function flush(   i, j, t) { if (name == "") return; n = split(list, v, " ")
      for (i = 2; i <= n; i++) for (j = i; j > 1 && v[j - 1] + 0 > v[j] + 0; j--) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      m = (n % 2) ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      if (m > 0) printf "  %-20s %.2f\n", name, m }
    $1 != name { flush(); name = $1; list = "" } { list = list " " $2 } END { flush() }'
  if [ -s "$work/timers" ]; then echo "the app's periodic timers:"; cat "$work/timers"; fi
done
exit 0
