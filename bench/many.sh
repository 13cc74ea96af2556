#!/usr/bin/env bash
# Unpack and Delete of many entries against the archivers' own commands, on
# zips of 20,000 entries in folders of a hundred (random data, so that the
# sizes are what is written): one of 512-byte entries and one of 16 kB.
#
#   bash bench/many.sh [BEFORE]   prints a markdown table, kept in build-bench/results-many.md
#
# BEFORE, when given, is the build-bench folder of another tree (built with
# `--target many_bench`): its vm then runs in each round too, before this one,
# and the table gains its column.
#
# Unpack: vm's unpack of the first 10,000 file entries (the first 100 folders:
# one private folder, one unzip run of each folder's pattern, then the
# folder new to the destination moved with one rename) against one
# `unzip -o -qq` of exactly those folders' patterns (target 1.3x); Unpack all
# (F6, the 20,000 entries) against `unzip -o -qq -d` (target 1.2x).  Each pair
# runs in turn, vm then the archiver, 7 times after one warm-up round, and
# the medians are compared: a change of the machine's load falls on both.
# Delete: vm's delete of 100 entries spread over the archive (one copy, one
# `zip -d` run, the check, the rename) against one `zip -q -d` of those 100
# names on a copy; target 2x.  Both run warm, in build-bench/many.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench
before=${1:+$(cd "$1" && pwd)}
work=$bin/many
export LANG=C.UTF-8 TZ=UTC

bash scripts/install-deps hyperfine bc
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j3 --target many_bench random_files >/dev/null
mkdir -p "$work"

make_zip() {  # SIZE -> path of a zip of 20,000 entries of SIZE bytes
  local zip=$work/zip-$1.zip
  if [ ! -e "$zip" ]; then
    rm -rf "$work/data"
    mkdir -p "$work/data"
    (cd "$work" && "$bin/bench/random_files" data 20000 "$1" > files.txt && zip -0 -q "$zip" -@ < files.txt)
    rm -rf "$work/data" "$work/files.txt"
  fi
  echo "$zip"
}

source "$root/bench/timing.sh"

once_ms() {  # the time in ms of one run of COMMAND, PREPARE run before it
  hyperfine -N --runs 1 --prepare "$2" --export-csv "$work/t.csv" "$1" >/dev/null 2>&1
  awk -F, 'NR==2 { printf "%.0f", $2 * 1000 }' "$work/t.csv"
}

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

paired_ms() {  # VM ARCHIVER PREPARE: the medians of 7 rounds of the two in turn (of the three with BEFORE)
  local vm=() archiver=() earlier=() round
  for round in 0 1 2 3 4 5 6 7; do
    local b v a
    if [ -n "$before" ]; then b=$(once_ms "${1//$bin\/bench/$before/bench}" "$3"); fi
    v=$(once_ms "$1" "$3")
    a=$(once_ms "$2" "$3")
    if [ "$round" -gt 0 ]; then vm+=("$v"); archiver+=("$a"); earlier+=("${b:-}"); fi
  done
  echo "$(median "${vm[@]}") $(median "${archiver[@]}") ${before:+$(median "${earlier[@]}")}"
}

row() {  # CASE VM ARCHIVER-SAID ARCHIVER TARGET BEFORE: one line of the table
  local target="$5x $(verdict "$2" "$4" "$5")"
  if [ -n "$before" ]; then
    echo "| $1 | $6 ms ($(ratio "$6" "$4")x) | $2 ms ($(ratio "$2" "$4")x) | $3: $4 ms | $target |"
  else
    echo "| $1 | $2 ms | $3: $4 ms | $target |"
  fi
}

ratio() { echo "scale=2; $1 / $2" | bc | sed 's/^\./0./'; }

out=$bin/results-many.md
{
  echo "Unpack and Delete of many, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)."
  echo
  if [ -n "$before" ]; then
    echo "vm before: $before."
    echo
    echo "| archive | vm before | vm | the archiver | target |"
    echo "|---|---|---|---|---|"
  else
    echo "| archive | vm | the archiver | target |"
    echo "|---|---|---|---|"
  fi
  # The first 10,000 entries are the folders data/d000 to data/d099.
  printf '#!/bin/sh\nexec unzip -o -qq "$1" %s -d "$2"\n' "$(for i in $(seq -f %03g 0 99); do printf "'data/d%s/*' " "$i"; done)" > "$work/folders.sh"
  for size in 512 16384; do
    zip=$(make_zip "$size")
    label="zip of 20,000 x $size B"
    read -r vm_ms folders_ms before_ms < <(paired_ms "bash -c 'mkdir -p $work/out && cd $work/out && $bin/bench/many_bench unpack $root/archivers.def $zip 10000'" \
      "sh $work/folders.sh $zip $work/out" "rm -rf $work/out")
    row "Unpack of 10,000 entries, $label" "$vm_ms" "unzip of those 100 folders' patterns" "$folders_ms" 1.3 "${before_ms:-}"
    read -r all_ms unzip_ms before_ms < <(paired_ms "bash -c 'mkdir -p $work/out && cd $work/out && $bin/bench/many_bench unpack $root/archivers.def $zip 20000'" \
      "unzip -o -qq $zip -d $work/out" "rm -rf $work/out")
    row "Unpack all (F6), $label" "$all_ms" "unzip -o -qq -d" "$unzip_ms" 1.2 "${before_ms:-}"
    "$bin/bench/many_bench" names "$zip" 100 > "$work/names"
    mapfile -t names < "$work/names"
    printf '%s\n' "#!/bin/sh" "exec zip -q -d $work/copy.zip $(printf "'%s' " "${names[@]}")" > "$work/zip-d.sh"
    zip_ms=$(mean_ms "sh $work/zip-d.sh" "cp $zip $work/copy.zip" 5)
    vm_ms=$(mean_ms "$bin/bench/many_bench delete $root/archivers.def $work/copy.zip 100" "cp $zip $work/copy.zip" 5)
    echo "| Delete of 100 entries, $label | $vm_ms ms | zip -d of those 100: $zip_ms ms | 2x $(verdict "$vm_ms" "$zip_ms") |"
  done
  rm -rf "$work/out" "$work/copy.zip" "$work/t.csv"
} | tee "$out"
