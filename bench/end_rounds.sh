#!/usr/bin/env bash
# End at 2,000,000 entries side by side, in turns (bench/rounds.py): vm of
# this build, vm of an earlier build (OLD-BUILD, its build-bench folder), and
# vmlist of this build, each from its start on a pty to the screen with the
# last entry, on each dense kind, warm.  The threads' count follows the load
# as each program finds it; set VMLIST_THREADS for all three to fix it.
#
#   bash bench/end_rounds.sh OLD-BUILD [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
bin=$PWD/build-bench
old=${1:?the earlier build-bench folder}
rounds=${2:-9}
export TERM=xterm LANG=C.UTF-8 TZ=UTC
dir=$bin/archives/dense-2000000
echo "load $(cut -d' ' -f1-3 /proc/loadavg), VMLIST_THREADS=${VMLIST_THREADS:-unset}, $(date -u +%H:%M) UTC"
for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  f=$dir/bench.$kind
  first=$("$bin/vmlist" "$f" | sed -n 16p | awk -F, '{ print $NF }')
  last=$("$bin/vmlist" "$f" | tail -2 | head -1 | awk -F, '{ print $NF }')
  echo "== $kind (after, before, vmlist)"
  python3 bench/rounds.py --rounds "$rounds" \
    "$bin/bench/screen_time --end $last 25 80 $first Quit -- $bin/vm $f" \
    "$bin/bench/screen_time --end $last 25 80 $first Quit -- $old/vm $f" \
    "$bin/vmlist $f"
done
