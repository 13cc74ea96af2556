#!/usr/bin/env bash
# 7z, rar and ISO listing: vmlist beside 7zz l, lsar, bsdtar tf and the
# reading of the header bytes alone, warm and cold; vm's first screen.
#   bash bench/modern.sh [ENTRIES_7Z [FILES_ISO]]     (100000 and 50000)
#   BEFORE=BUILD-FOLDER bash bench/modern.sh    also times the first screen of
#                                               that build's vm, in turn with this one's
#   RUNS=N                                      runs of each first screen (15)
# The archives are made once into build-bench/modern/ and kept.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
n7z=${1:-100000}
niso=${2:-50000}
runs=${RUNS:-15}
bin=$root/build-bench
dir=$bin/modern
cmake -S . -B "$bin" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$bin" -j6 --target vmlist vm screen_time drop_cache >/dev/null
mkdir -p "$dir"

make_tree() {  # folder, count: one small file each, 1000 to a folder
  local at=$1 count=$2
  [ -d "$at" ] && return
  mkdir -p "$at"
  (cd "$at" && for ((i = 0; i < count; i++)); do
     d=d$((i / 1000)); [ -d $d ] || mkdir $d; echo "$i" > "$d/f$i.txt"; done)
}
if [ ! -f "$dir/solid.7z" ]; then
  make_tree "$dir/tree7z" "$n7z"
  (cd "$dir/tree7z" && 7zz a -bso0 -bsp0 -ms=on "$dir/solid.7z" . >/dev/null)
  rm -rf "$dir/tree7z"
fi
if [ ! -f "$dir/files.iso" ]; then
  make_tree "$dir/treeiso" "$niso"
  xorriso -report_about SORRY -outdev "$dir/files.iso" -joliet on -map "$dir/treeiso" / -commit >/dev/null 2>&1
  rm -rf "$dir/treeiso"
fi
# No rar packer here: the file block of a stored rar 5 fixture repeated,
# between its archive block and its end block (each block keeps its CRC).
rar=$dir/repeated.rar
[ -f "$rar" ] || python3 - "$root/tests/fixtures/rar/rar5-stored.rar" "$rar" "$n7z" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
def vint(at):
    v = shift = 0
    while True:
        b = d[at]; at += 1; v |= (b & 0x7F) << shift; shift += 7
        if not b & 0x80: return v, at
at, blocks = 8, []
while at < len(d):
    size, body = vint(at + 4)
    kind, p = vint(body); flags, p = vint(p)
    if flags & 1: _, p = vint(p)
    data, p = vint(p) if flags & 2 else (0, p)
    end = body + size + data
    blocks.append((kind, d[at:end])); at = end
main = b''.join(b for k, b in blocks if k == 1); item = b''.join(b for k, b in blocks if k == 2)
tail = b''.join(b for k, b in blocks if k == 5)
open(sys.argv[2], 'wb').write(d[:8] + main + item * int(sys.argv[3]) + tail)
PY
sync

# The header bytes alone: a 7z's packed header and the record of it at the
# end (from the pack position that record gives), an ISO image's first 1/16
# (the descriptors and the directory sectors, which xorriso writes before
# the data), a rar whole (its headers lie among the data).
h7_at=$(python3 -c "
import struct,sys
d=open(sys.argv[1],'rb').read(); o,s=struct.unpack('<QQ',d[12:28]); h=d[32+o:32+o+s]
def num(at):
    first=h[at]; at+=1; v=0; mask=0x80
    for i in range(8):
        if not first & mask: return v | (first & (mask-1)) << (8*i), at
        v |= h[at] << (8*i); at+=1; mask >>= 1
    return v, at
pos,_=num(2) if h[0]==0x17 else (o,0)
print(32+pos)" "$dir/solid.7z")

out=$bin/results-modern.md
table=$(mktemp)
trap 'rm -f "$table"' EXIT
{
  echo "Run $(date -u '+%Y-%m-%d %H:%M') UTC, commit $(git rev-parse --short HEAD), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  for mode in warm cold; do
    echo "$mode:"
    echo
    prepare=()
    [ $mode = cold ] && prepare=(--prepare "$bin/bench/drop_cache $dir/solid.7z $dir/files.iso $rar")
    hyperfine -N -w 1 -r 10 "${prepare[@]}" --export-markdown "$table" --style none \
      "$bin/vmlist $dir/solid.7z" "7zz l $dir/solid.7z" "lsar $dir/solid.7z" "bsdtar tf $dir/solid.7z" \
      "dd if=$dir/solid.7z bs=1M skip=$h7_at iflag=skip_bytes status=none" >/dev/null 2>&1
    cat "$table"
    hyperfine -N -w 1 -r 10 "${prepare[@]}" --export-markdown "$table" --style none \
      "$bin/vmlist $dir/files.iso" "7zz l $dir/files.iso" "lsar $dir/files.iso" "bsdtar tf $dir/files.iso" \
      "dd if=$dir/files.iso bs=1M count=$(( $(stat -c %s "$dir/files.iso") / 16 / 1048576 + 1 )) status=none" >/dev/null 2>&1
    cat "$table"
    hyperfine -N -w 1 -r 10 "${prepare[@]}" --export-markdown "$table" --style none \
      "$bin/vmlist $rar" "lsar $rar" "bsdtar tf $rar" "cat $rar" >/dev/null 2>&1
    cat "$table"
  done
  echo
  # The first screen is timed twice: to its first entry's name and the key
  # bar, and to its first entry's date too (a 7z's rows may show their names
  # before the times come).  Each build in turn, run after run.
  for mode in warm cold; do
    echo "vm's first screen (80x25, bench/screen_time), $mode, median and least of $runs runs${BEFORE:+, beside $BEFORE/vm}:"
    for f in "$dir/solid.7z" "$dir/files.iso" "$rar"; do
      first=$("$bin/vmlist" "$f" | sed -n 2p)
      name=$(echo "$first" | cut -d, -f6-)
      name=${name%/}
      name=${name##*/}
      date=$(echo "$first" | cut -d, -f4)
      builds=("$bin" ${BEFORE:+"$BEFORE"})
      times=$(mktemp)
      for _ in $(seq "$runs"); do
        for b in "${!builds[@]}"; do
          [ $mode = cold ] && "$bin/bench/drop_cache" "$f"
          echo "$b names $("$bin/bench/screen_time" 25 80 "$name" Quit -- "${builds[$b]}/vm" "$f" | tail -1 | awk '{print $3}')"
          [ $mode = cold ] && "$bin/bench/drop_cache" "$f"
          echo "$b dates $("$bin/bench/screen_time" 25 80 "$name" "$date" Quit -- "${builds[$b]}/vm" "$f" | tail -1 | awk '{print $3}')"
        done
      done > "$times"
      for b in "${!builds[@]}"; do
        for mark in names dates; do
          printf '%s, %s, %s: ' "$(basename "$f")" "${builds[$b]}/vm" "$([ $mark = names ] && echo "first name" || echo "with its date")"
          awk -v b="$b" -v m="$mark" '$1 == b && $2 == m {print $3}' "$times" | sort -n |
            awk '{t[NR]=$1} END {printf "median %.1f ms, least %.1f ms\n", t[int((NR+1)/2)], t[1]}'
        done
      done
      rm -f "$times"
    done
  done
  echo
  echo "Peak memory of vmlist (KiB, /usr/bin/time):"
  for f in "$dir/solid.7z" "$dir/files.iso" "$rar"; do
    printf '%s: ' "$(basename "$f")"
    /usr/bin/time -f %M "$bin/vmlist" "$f" 2>&1 >/dev/null | tail -1
  done
} | tee "$out"
