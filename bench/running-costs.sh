#!/usr/bin/env bash
# The panel's running costs, each beside its yardstick in one run, with the
# ratio: several rounds, the median and the spread (lowest-highest) of each.
#
#   bench/running-costs.sh [rounds] [build dir]
#
# Needs a Release build (see the README), python3, and for the yardsticks
# node with npm (Debian: apt-get install nodejs npm) and fzf (installed by
# scripts/install-deps.sh). The first
# run installs the date parser the quick-add row is set beside into
# bench/anchors/node_modules with `npm install`.
#
# Rows:
#   hook      corvel-hook started to its line arriving at a listening socket,
#             beside /bin/true started the same way (bench_hook_path).
#   quick add nanoseconds a line of bench/quickadd-lines.txt takes to parse,
#             beside chrono-node 2 on node (bench/anchors/quickadd-anchor.mjs);
#             once with one calendar for all lines, once asking for the
#             session's calendar on every line as the app's task field does.
#   fuzzy     ranking 100,000 names of bench/names.py, whole process: CPU
#             seconds and peak memory beside `fzf --filter`; and what one name
#             costs in a list of 100,000 beside one of 300, and beside the
#             100,000 taken 300 at a time (short lists that never repeat).
#   focus     loading a focus book of 10,000 records (no yardstick).
#   idle      CPU share and wake-ups with nothing live: bench/idle-cost.sh
#             when present (it prints its own rows), else left out.
#   render    bench/render-cost.sh (Xvfb), only with RENDER=1: it takes minutes.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=${1:-5}
build=${2:-build/release}
bin=$build/bench
for tool in python3 node npm fzf; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (see the comment at the top)" >&2; exit 2; }
done
for target in bench_hook_path bench_quickadd_lines bench_fuzzy_rank bench_focus; do
  [ -x "$bin/$target" ] || { echo "no $bin/$target: build it first (see the README)" >&2; exit 2; }
done
if [ ! -d bench/anchors/node_modules/chrono-node ]; then
  (cd bench/anchors && npm install --no-audit --no-fund >/dev/null)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# CPU seconds (user + system) and peak memory in MiB of one command, as the
# kernel accounts the finished child: "cpu_s rss_mib".
measure() {
  python3 - "$@" <<'EOF'
import os, subprocess, sys
with open(os.devnull, "wb") as sink:
    child = subprocess.Popen(sys.argv[1:], stdout=sink)
    _, status, usage = os.wait4(child.pid, 0)
if status != 0:
    sys.exit("%s exited with %d" % (sys.argv[1], status))
print("%.4f %.1f" % (usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024))
EOF
}

# Median and spread of the numbers on standard input: "median (low-high)".
summary() {
  sort -g | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "-"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s (%s-%s)\n", f(m), f(v[1]), f(v[NR]) }
    function f(x) { return x >= 100 ? sprintf("%.0f", x) : sprintf("%.3g", x) }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f\n", a / b }'; }

python3 bench/names.py 100000 >"$work/names-100000"
python3 bench/names.py 300 >"$work/names-300"
query=rep

: >"$work/hook"; : >"$work/quickadd"; : >"$work/quickadd-app"; : >"$work/fuzzy-cpu"; : >"$work/fuzzy-rss"; : >"$work/fuzzy-flat"; : >"$work/fuzzy-lists"
: >"$work/focus"; : >"$work/rows"
for ((r = 1; r <= rounds; r++)); do
  # Hook: medians of 50 starts each, the ratio of the two.
  "$bin/bench_hook_path" 50 1 | awk '/^round/ { for (i = 1; i < NF; i++) if ($i == "median") m[++n] = $(i + 1) }
    END { printf "%.4f %s %s\n", m[1] / m[2], m[1], m[2] }' >>"$work/hook"

  ours=$("$bin/bench_quickadd_lines" bench/quickadd-lines.txt 3 200)
  theirs=$(node bench/anchors/quickadd-anchor.mjs bench/quickadd-lines.txt 3 200)
  echo "$(ratio "$theirs" "$ours") $ours $theirs" >>"$work/quickadd"
  ours=$("$bin/bench_quickadd_lines" --calendar-per-line bench/quickadd-lines.txt 3 200)
  echo "$(ratio "$theirs" "$ours") $ours $theirs" >>"$work/quickadd-app"

  read -r ours_cpu ours_rss < <(measure sh -c "exec '$bin/bench_fuzzy_rank' $query <'$work/names-100000'")
  read -r fzf_cpu fzf_rss < <(measure sh -c "exec fzf --filter $query <'$work/names-100000'")
  echo "$(ratio "$ours_cpu" "$fzf_cpu") $ours_cpu $fzf_cpu" >>"$work/fuzzy-cpu"
  echo "$(ratio "$ours_rss" "$fzf_rss") $ours_rss $fzf_rss" >>"$work/fuzzy-rss"
  long=$("$bin/bench_fuzzy_rank" --per-name $query <"$work/names-100000")
  short=$("$bin/bench_fuzzy_rank" --per-name $query <"$work/names-300")
  echo "$(ratio "$long" "$short") $long $short" >>"$work/fuzzy-flat"
  lists=$("$bin/bench_fuzzy_rank" --per-name --lists-of 300 $query <"$work/names-100000")
  echo "$(ratio "$long" "$lists") $long $lists" >>"$work/fuzzy-lists"

  "$bin/bench_focus" --benchmark_filter='LoadFocusBook/10000$' --benchmark_format=csv 2>/dev/null |
    awk -F, '/LoadFocusBook/ { print $4 }' >>"$work/focus" # CPU time, in ms
  echo "round $r of $rounds done" >&2
done

col() { awk -v c="$2" '{ print $c }' "$work/$1" | summary; }
echo "running costs, median (lowest-highest) of $rounds rounds, $(nproc) cores"
printf '%-28s %-24s %-24s %s\n' measure ours anchor "ratio ours/anchor"
printf '%-28s %-24s %-24s %s\n' "hook, start to line (us)" "$(col hook 2)" "$(col hook 3) /bin/true" "$(col hook 1)x"
printf '%-28s %-24s %-24s %s\n' "quick add, per line (ns)" "$(col quickadd 2)" "$(col quickadd 3) chrono-node" \
  "anchor is $(col quickadd 1)x slower"
printf '%-28s %-24s %-24s %s\n' "  calendar per line (ns)" "$(col quickadd-app 2)" "$(col quickadd-app 3) chrono-node" \
  "anchor is $(col quickadd-app 1)x slower"
printf '%-28s %-24s %-24s %s\n' "fuzzy 100,000, cpu (s)" "$(col fuzzy-cpu 2)" "$(col fuzzy-cpu 3) fzf" "$(col fuzzy-cpu 1)x"
printf '%-28s %-24s %-24s %s\n' "fuzzy 100,000, peak (MiB)" "$(col fuzzy-rss 2)" "$(col fuzzy-rss 3) fzf" "$(col fuzzy-rss 1)x"
printf '%-28s %-24s %-24s %s\n' "fuzzy, ns per name" "$(col fuzzy-flat 2) in 100k" "$(col fuzzy-flat 3) in 300" \
  "$(col fuzzy-flat 1)x"
printf '%-28s %-24s %-24s %s\n' "fuzzy, ns per name" "$(col fuzzy-lists 2) in 100k" "$(col fuzzy-lists 3) 300 at a time" \
  "$(col fuzzy-lists 1)x"
printf '%-28s %-24s %-24s %s\n' "focus book 10,000, load (ms)" "$(col focus 1)" "-" "-"

# Idle: the measurement lives in its own script once there is one.
if [ -x bench/idle-cost.sh ] && [ -x "$build/bin/quelby" ]; then
  echo
  bench/idle-cost.sh 30 "$rounds" "$build/bin/quelby"
else
  echo "idle: not measured here (no bench/idle-cost.sh or no $build/bin/quelby)"
fi
if [ "${RENDER:-0}" = 1 ]; then
  echo
  bench/render-cost.sh 10 "$rounds" "$build/bin/quelby"
else
  echo "render: RENDER=1 bench/running-costs.sh runs bench/render-cost.sh too"
fi
