#!/usr/bin/env bash
# An earlier commit's Release build and this tree's, side by side, warm,
# TZ=UTC: vmlist against cat with the read calls counted, the browser to End
# with its peak memory, the names' guess, and Unpack of many.  Run after
# `bash bench/run.sh all` and `bash bench/many.sh` (their archives are used).
#
#   git archive COMMIT | tar -x -C /tmp/before
#   cmake -S /tmp/before -B /tmp/before/build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/before/build-bench -j4
#   bash bench/before_after.sh /tmp/before/build-bench
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
export TZ=UTC LANG=C.UTF-8
old=${1:?usage: bench/before_after.sh BUILD-FOLDER-OF-THE-EARLIER-COMMIT}
new=$root/build-bench
d=$new/archives/dense-2000000
echo "before ($old) and after ($new, commit $(git rev-parse --short HEAD)), load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u)"
echo "| kind | cat ms | vmlist before ms | vmlist after ms | before/cat | after/cat | read calls before | after |"
for k in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  f=$d/bench.$k
  hyperfine -N -w1 -r5 --export-csv $new/ba.csv "cat $f" "$old/vmlist $f" "$new/vmlist $f" >/dev/null 2>&1
  read c o n < <(awk -F, 'NR>1 { printf "%.1f ", $2*1000 }' $new/ba.csv)
  rb=$(strace -f -c -e trace=pread64,read $old/vmlist $f 2>&1 >/dev/null | awk '$NF=="pread64"||$NF=="read" {s+=$4} END {print s}')
  ra=$(strace -f -c -e trace=pread64,read $new/vmlist $f 2>&1 >/dev/null | awk '$NF=="pread64"||$NF=="read" {s+=$4} END {print s}')
  echo "| $k | $c | $o | $n | $(echo "scale=2; $o/$c" | bc)x | $(echo "scale=2; $n/$c" | bc)x | $rb | $ra |"
done
echo
echo "| kind | keys_bench End before ms (peak KiB) | after ms (peak KiB) | vmlist after ms |"
for k in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  f=$d/bench.$k
  b=$(for i in 1 2 3; do $old/bench/keys_bench $old/vm $f; done | sed -E 's/.*End ([0-9.]+) ms.*peak memory ([0-9]+) KiB/\1 \2/' | sort -n | head -1)
  a=$(for i in 1 2 3; do $new/bench/keys_bench $new/vm $f; done | sed -E 's/.*End ([0-9.]+) ms.*peak memory ([0-9]+) KiB/\1 \2/' | sort -n | head -1)
  hyperfine -N -w1 -r5 --export-csv $new/ba.csv "$new/vmlist $f" >/dev/null 2>&1
  l=$(awk -F, 'NR==2 { printf "%.1f", $2*1000 }' $new/ba.csv)
  echo "| $k | ${b% *} (${b#* }) | ${a% *} (${a#* }) | $l |"
done
echo
echo "| names | vmlist ms | --names=auto before ms | after ms |"
for k in zip cp437.zip; do
  f=$d/bench.$k
  hyperfine -N -w1 -r10 --export-csv $new/ba.csv "$new/vmlist $f" "$old/vmlist --names=auto $f" "$new/vmlist --names=auto $f" >/dev/null 2>&1
  read p o n < <(awk -F, 'NR>1 { printf "%.1f ", $2*1000 }' $new/ba.csv)
  echo "| $k | $p | $o ($(echo "scale=2; $o/$p" | bc)x) | $n ($(echo "scale=2; $n/$p" | bc)x) |"
done
echo
w=$new/many
echo "| unpack | before ms | after ms | unzip of the 100 folders' patterns ms |"
for size in 512 16384; do
  zip=$w/zip-$size.zip
  hyperfine -N -w1 -r3 --prepare "rm -rf $w/out" --export-csv $new/ba.csv \
    "bash -c 'mkdir -p $w/out && cd $w/out && $old/bench/many_bench unpack $root/archivers.def $zip 10000'" \
    "bash -c 'mkdir -p $w/out && cd $w/out && $new/bench/many_bench unpack $root/archivers.def $zip 10000'" \
    "sh $w/folders.sh $zip $w/out" >/dev/null 2>&1
  read o n u < <(awk -F, 'NR>1 { printf "%.0f ", $2*1000 }' $new/ba.csv)
  echo "| 10,000 of 20,000 x $size B | $o | $n | $u |"
done
rm -rf $w/out
echo "end $(date -u), load $(cut -d' ' -f1-3 /proc/loadavg)"
