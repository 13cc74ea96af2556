#!/usr/bin/env bash
# vmlist of an earlier commit and of this tree, side by side in alternating
# rounds (bench/rounds.py: medians of wall and CPU time), warm, TZ=UTC, on the
# dense archives of 2,000,000 entries that `bash bench/run.sh floor` makes:
# against cat of each archive, the forms for scripts against the plain form,
# and --names=auto against the plain form (a copy of the zip with CP437 names
# beside, as `bash bench/run.sh names` makes it).
#
#   git worktree add /tmp/before COMMIT   (or git archive COMMIT | tar -x -C /tmp/before)
#   cmake -S /tmp/before -B /tmp/before/build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/before/build-bench -j4 --target vmlist
#   bash bench/side_by_side.sh /tmp/before/build-bench/vmlist [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/side_by_side.sh VMLIST-OF-THE-EARLIER-COMMIT [ROUNDS]}
rounds=${2:-9}
new=$PWD/build-bench/vmlist
d=$PWD/build-bench/archives/dense-2000000
export TZ=UTC LANG=C.UTF-8
[ -e "$d/.done" ] || { echo "no dense archives in $d: run bash bench/run.sh floor first" >&2; exit 1; }
[ -e "$d/bench.cp437.zip" ] || { echo "no $d/bench.cp437.zip: run bash bench/run.sh names first" >&2; exit 1; }
rounds() { python3 bench/rounds.py --rounds "$rounds" "$@"; }
echo "before: $old; after: $new at $(git rev-parse --short HEAD); $(date -u)"
for k in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  echo "### vmlist against cat: $k"
  rounds "cat $d/bench.$k" "$old $d/bench.$k" "$new $d/bench.$k"
done
for k in zip lzh arj zoo; do
  echo "### the forms for scripts: $k"
  rounds "$new $d/bench.$k" "$new --json $d/bench.$k" "$new --csv $d/bench.$k" \
    "$old $d/bench.$k" "$old --json $d/bench.$k" "$old --csv $d/bench.$k"
done
for k in zip cp437.zip lzh arj; do
  echo "### the names' guess: $k"
  rounds "$new $d/bench.$k" "$new --names=auto $d/bench.$k" "$old $d/bench.$k" "$old --names=auto $d/bench.$k"
done
echo "end $(date -u)"
