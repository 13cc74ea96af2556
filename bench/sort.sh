#!/usr/bin/env bash
# Sorting the list at 2,000,000 entries: `sort_bench` on the in-memory
# console (each order, the longest time between two looks at the keys
# meanwhile, the peak memory) on the dense zip, on the zip of 20,000 folders
# and on the worst zip for the sort's memory, a million names each stored
# twice (bench/sort_pairs.py); then the sort by name side by side with the
# yardstick, `unzip -Z1 FILE | LC_ALL=C sort` (the names listed and sorted),
# warm and cold.
#
#   bash bench/sort.sh    prints a markdown report, kept in build-bench/results-sort.md
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench
export LANG=C.UTF-8 TZ=UTC
count=2000000

bash scripts/install-deps hyperfine
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j4 --target vm sort_bench make_archives drop_cache >/dev/null
dense=$bin/archives/dense-$count folders=$bin/archives/folders-$count-20000
[ -e "$dense/bench.zip" ] || { mkdir -p "$dense" && "$bin/bench/make_archives" "$dense" "$count"; }
[ -e "$folders/bench.folders.zip" ] || { mkdir -p "$folders" && "$bin/bench/make_archives" --folders 20000 "$folders" "$count"; }
pairs=$bin/archives/pairs-$((count / 2))/bench.pairs.zip
[ -e "$pairs" ] || { mkdir -p "$(dirname "$pairs")" && python3 bench/sort_pairs.py "$pairs" $((count / 2)); }
sync

{
  echo "## Sorting at $count entries, $(date -u '+%Y-%m-%d %H:%M'), commit $(git rev-parse --short HEAD), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  for zip in "$dense/bench.zip" "$folders/bench.folders.zip" "$pairs"; do
    echo "\`sort_bench vm $(basename "$zip")\` (warm; targets: each order within 1 s, keys looked at every ≤ 50 ms, peak memory < 64 MiB):"
    echo
    echo '```'
    "$bin/bench/sort_bench" "$bin/vm" "$zip"
    echo '```'
    echo
  done
  zip=$dense/bench.zip
  for mode in warm cold; do
    prepare=true
    [ "$mode" = cold ] && prepare="$bin/bench/drop_cache $zip"
    echo "The sort by name against the yardstick, $mode (\`hyperfine -N --warmup 1 --runs 5 --prepare '$prepare'\`):"
    echo
    hyperfine -N --warmup 1 --runs 5 --prepare "$prepare" --style none --export-markdown "$bin/sort-table.md" \
      -n "vm: read, then Ctrl+F3" "$bin/bench/sort_bench $bin/vm $zip name" \
      -n "unzip -Z1 | sort" "sh -c 'unzip -Z1 $zip | LC_ALL=C sort > /dev/null'" >/dev/null 2>&1
    cat "$bin/sort-table.md"
    echo
  done
} | tee "$bin/results-sort.md"
