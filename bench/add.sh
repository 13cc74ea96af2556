#!/usr/bin/env bash
# Add of 1,000 small files to a zip of 10,000 entries against one `zip -q` of
# those 1,000 names run alone on a copy of the zip; target 2x.
#
#   bash bench/add.sh    prints a markdown table, kept in build-bench/results-add.md
#
# vm's Add: the copy of the archive beside it, the files hard-linked into a
# staging folder, one `zip -q -nw -y` run there, the check of the copy's
# listing, the flush and the rename.  Warm, and cold (the archive and the
# files dropped from the page cache before each run), in build-bench/add;
# then the same steps each timed alone.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench
work=$bin/add
export LANG=C.UTF-8 TZ=UTC

bash scripts/install-deps hyperfine bc
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j4 --target many_bench random_files drop_cache >/dev/null
mkdir -p "$work"
zip=$work/zip-10000.zip
if [ ! -e "$zip" ]; then
  rm -rf "$work/data"
  mkdir -p "$work/data"
  (cd "$work" && "$bin/bench/random_files" data 10000 512 > files.txt && zip -0 -q "$zip" -@ < files.txt)
  rm -rf "$work/data" "$work/files.txt"
fi
if [ ! -d "$work/new" ]; then
  mkdir -p "$work/new"
  (cd "$work" && "$bin/bench/random_files" new 1000 512 > /dev/null)
  # Written pages are dirty until synced, and only clean ones can be dropped.
  sync
fi
find "$work/new" -type f | sed "s|^$work/||" | sort > "$work/new.txt"
printf '%s\n' "#!/bin/sh" "cd $work && exec zip -q -nw $work/copy.zip -- \$(cat $work/new.txt)" > "$work/zip-add.sh"

source "$root/bench/timing.sh"

out=$bin/results-add.md
fresh="cp $zip $work/copy.zip"
cold="bash -c '$fresh && sync $work/copy.zip && $bin/bench/drop_cache $work/copy.zip \$(find $work/new -type f)'"
{
  echo "Add of 1,000 files, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)."
  echo
  echo "| case | vm | zip -q of those 1,000 | target 2x |"
  echo "|---|---|---|---|"
  for how in warm cold; do
    prepare=$fresh
    [ $how = cold ] && prepare=$cold
    zip_ms=$(mean_ms "sh $work/zip-add.sh" "$prepare" 5)
    vm_ms=$(mean_ms "bash -c 'cd $work && $bin/bench/many_bench add $root/archivers.def $work/copy.zip new'" "$prepare" 5)
    echo "| $how, 1,000 x 512 B into a zip of 10,000 x 512 B (5.6 MB) | $vm_ms ms | $zip_ms ms | $(verdict "$vm_ms" "$zip_ms") |"
  done
  echo
  $fresh
  for i in 1 2 3; do
    echo "Parts, warm, run $i: $(cd "$work" && "$bin/bench/many_bench" add-parts "$root/archivers.def" "$work/copy.zip" new 2>&1 >/dev/null)"
    echo
  done
  rm -f "$work/copy.zip" "$work/t.csv"
} | tee "$out"
