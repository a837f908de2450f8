#!/usr/bin/env bash
# How soon the panel shows after the program is started, beside CopyQ: each
# program runs on a private X server (Xvfb with openbox), a private session
# bus and a private PulseAudio daemon (each when installed), pinned to two
# cores, from a home it has launched in before (a first launch, not timed,
# makes the home's files and lets the first-launch windows pass). Each round
# starts the app and then CopyQ once; the median and the spread
# (lowest-highest) of the rounds are printed.
#
#   bench/startup-cost.sh [rounds] [build dir]
#
# Figures, in milliseconds after the exec (bench_startup, beside the app in
# the build, does the timing):
#   mapped  the X server maps the panel window (CopyQ: its main window, started
#           with `copyq --start-server show`, a fresh server each round)
#   main    main() entered, from the app's --launch-trace marks
#   shown   the app asked for the panel to show ("panel first shown")
#   stall   the longest main-thread stall over 50 ms the trace reported from
#           the start to 3 s after the map (0: none)
#
# CORES=4,5 chooses the two cores (taskset); APP=<program> times another
# build of the app. The yardstick is Debian's copyq package, installed by
# this script with apt-get when it is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-9}
build=${2:-build/release}
app=${APP:-$build/bin/quelby}
timer=$build/bench/bench_startup
cores=${CORES:-4,5}
[ -x "$app" ] || { echo "no app at $app (build it first: see the README)" >&2; exit 2; }
[ -x "$timer" ] || { echo "no $timer: build the bench_startup target" >&2; exit 2; }
for tool in Xvfb taskset; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-deps.sh installs it)" >&2; exit 2; }
done
if ! command -v copyq >/dev/null; then
  echo "installing the yardstick: Debian's copyq package" >&2
  apt-get install -y --no-install-recommends copyq >/dev/null
fi

# The private desktop: Xvfb, openbox, a session bus and PulseAudio.
source bench/private-desktop.sh

run_env=(env -u QT_QUICK_BACKEND -u QSG_RHI_BACKEND -u QT_QPA_PLATFORM -u CORVEL_DEBUG -u QT_LOGGING_RULES
  DISPLAY="$display" HOME="$work/home" XDG_RUNTIME_DIR="$work/run"
  XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" XDG_CACHE_HOME="$work/home/cache"
  DBUS_SESSION_BUS_ADDRESS="$bus" PULSE_SERVER="$pulse")

# One start of the app: appends "mapped main shown stall" to $work/app.
start_app() {
  "${run_env[@]}" taskset -c "$cores" "$timer" --title=Quelby --type=UTILITY -- \
    "$app" --allow-second --launch-trace >>"$work/app.raw" || { echo "the panel did not show" >&2; exit 1; }
}
# One start of CopyQ with a server of its own, stopped after.
start_copyq() {
  "${run_env[@]}" taskset -c "$cores" "$timer" --class=copyq -- \
    copyq --start-server show >>"$work/copyq.raw" || { echo "CopyQ did not show" >&2; exit 1; }
  "${run_env[@]}" copyq exit >/dev/null 2>&1 || true
  # The next round starts a server of its own.
  for _ in $(seq 100); do [ -S "$work/home/config/copyq/.copyq_s" ] || break; sleep 0.05; done
}

echo "first launches (not timed)" >&2
start_app
start_copyq
: >"$work/app.raw"
: >"$work/copyq.raw"
for ((r = 1; r <= rounds; r++)); do
  start_app
  start_copyq
  echo "round $r of $rounds done" >&2
done

# "median (low-high)" of the numbers on standard input.
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%.0f (%.0f-%.0f)", m, v[1], v[NR] }'
}
# The figure named $2 of the lines in $1 ("name=value ...").
column() { grep -o "$2=[0-9][0-9.]*" "$1" | cut -d= -f2; }
echo "start-up, ms after exec: $rounds rounds, median (lowest-highest); cores $cores of $(nproc)"
echo "desktop: Xvfb${desktop[*]:+, }$(IFS=,; echo "${desktop[*]}" | sed 's/,/, /g')"
printf '%-28s %s\n' "quelby: panel mapped" "$(column "$work/app.raw" mapped | summary)"
printf '%-28s %s\n' "copyq: main window mapped" "$(column "$work/copyq.raw" mapped | summary)"
printf '%-28s %s\n' "quelby: main entered" "$(column "$work/app.raw" main | summary)"
printf '%-28s %s\n' "quelby: panel shown (trace)" "$(column "$work/app.raw" shown | summary)"
printf '%-28s %s\n' "quelby: longest stall" "$(column "$work/app.raw" stall | summary)"
exit 0
