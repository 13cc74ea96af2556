#!/usr/bin/env bash
# The peak memory of each order at 2,000,000 entries: `sort_bench vm ZIP KEY`
# from archive order and `sort_bench vm ZIP FIRST KEY` for every other order
# shown first, on the dense zip, the zip in 20,000 folders and the zip of a
# million names stored twice (bench/sort_pairs.py), each in a process of its
# own; with an earlier commit's Release build, its figure beside each.  Run
# after `bash bench/sort.sh` (its archives are used; the pairs zip is made
# here when it is missing).
#
#   bash bench/sort_memory.sh [BUILD-FOLDER-OF-THE-EARLIER-COMMIT]   (markdown, also in build-bench/results-sort-memory.md)
set -euo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC LANG=C.UTF-8
old=${1:-}
new=$PWD/build-bench
cmake --build "$new" -j3 --target vm sort_bench >/dev/null
pairs=$new/archives/pairs-1000000/bench.pairs.zip
[ -e "$pairs" ] || { mkdir -p "$(dirname "$pairs")" && python3 bench/sort_pairs.py "$pairs" 1000000; }
exec > >(tee "$new/results-sort-memory.md")

peak() {  # BUILD ZIP ORDER... -> KiB
  "$1/bench/sort_bench" "$1/vm" "${@:2}" | sed -n 's/^peak memory \([0-9]*\) KiB$/\1/p'
}
keys=(name extension date size ratio)
echo "Peak memory in KiB (\`ru_maxrss\`)${old:+, $old → $new} at commit $(git rev-parse --short HEAD), $(date -u '+%Y-%m-%d %H:%M'); 64 MiB is 65536 KiB"
for zip in "$new/archives/dense-2000000/bench.zip" "$new/archives/folders-2000000-20000/bench.folders.zip" "$pairs"; do
  echo
  echo "\`sort_bench vm $(basename "$zip") [FIRST] KEY\`:"
  echo
  echo "| order shown first | name | extension | date | size | ratio |"
  echo "|---|---|---|---|---|---|"
  worst=0
  for first in archive "${keys[@]}"; do
    row="| $first |"
    for key in "${keys[@]}"; do
      if [ "$first" = "$key" ]; then row="$row |"; continue; fi
      orders=("$key")
      [ "$first" = archive ] || orders=("$first" "$key")
      after=$(peak "$new" "$zip" "${orders[@]}")
      ((after > worst)) && worst=$after
      if [ -n "$old" ]; then row="$row $(peak "$old" "$zip" "${orders[@]}") → $after |"; else row="$row $after |"; fi
    done
    echo "$row"
  done
  echo
  echo "Most: $worst KiB ($((worst / 1024)) MiB)."
done
