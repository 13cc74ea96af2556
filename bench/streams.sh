#!/usr/bin/env bash
# Listing a big compressed tar: vmlist against tar t, bsdtar t and 7zz l,
# side by side in one hyperfine run, and against the decompression alone
# (igzip -dc, zstd -dc, xz -dc); zlib against ISA-L on the same tar.gz; vm's
# first screen on each; vm's peak memory at 1,000,000 entries.
#   bash bench/streams.sh [COUNT]     COUNT files in the tree (12000)
# The archives are made once in build-bench/archives/streams-COUNT (about
# 1.5 GB); bench/README.md records a run.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench
count=${1:-12000}
store=$bin/archives/streams-$count
export LANG=C.UTF-8 TZ=UTC TERM=xterm
bash scripts/install-deps hyperfine 7zip libarchive-tools isal time pigz zstd xz-utils
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j4 --target vm vmlist inflate_compare screen_time drop_cache >/dev/null

if [ ! -e "$store/.done" ]; then
  echo "making the tree of $count files and its archives in $store" >&2
  rm -rf "$store" && mkdir -p "$store/tree"
  python3 bench/make_tree.py "$store/tree" "$count"
  tar -C "$store/tree" -cf "$store/tree.tar" .
  rm -rf "$store/tree"
  gzip -6 -c "$store/tree.tar" > "$store/tree.tar.gz"
  zstd -q -T4 -c "$store/tree.tar" > "$store/tree.tar.zst"
  xz -T4 -6 -c "$store/tree.tar" > "$store/tree.tar.xz"
  rm "$store/tree.tar"
  # 1,000,000 empty files in 1,000 folders, for the memory.
  python3 - "$store/million.tar" <<'PY'
import sys, tarfile
with tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT) as t:
    for i in range(1000000):
        info = tarfile.TarInfo('folder%04d/file%07d.txt' % (i // 1000, i))
        info.mtime = 1714979289
        t.addfile(info)
PY
  gzip -1 "$store/million.tar"
  sync "$store"/*
  touch "$store/.done"
fi

heading() {
  echo "$1, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)."
  echo
}

gz=$store/tree.tar.gz zst=$store/tree.tar.zst xz=$store/tree.tar.xz
echo "Archives: $(ls -l "$gz" "$zst" "$xz" | awk '{ printf "%s %d MB; ", $NF, $5 / 1000000 }')$("$bin/vmlist" "$gz" | tail -1)"
echo
heading "zlib against ISA-L (bench/inflate_compare, best of three, the file in memory)"
"$bin/bench/inflate_compare" "$gz"
echo

# One table per archive: the listers and the decompression alone, warm.
side_by_side() {  # archive, decompressor command
  local f=$1 unpack=$2
  heading "Listing $(basename "$f"), warm (hyperfine, 1 warm-up, 3 runs)"
  hyperfine -N --warmup 1 --runs 3 --style none --export-markdown "$bin/streams-table.md" \
    "$bin/vmlist $f" "tar tf $f" "bsdtar tf $f" "7zz l $f" "$unpack $f" >/dev/null 2>&1 || true
  cat "$bin/streams-table.md"
  echo
}
side_by_side "$gz" "igzip -dc"
side_by_side "$zst" "zstd -dc"
side_by_side "$xz" "xz -T0 -dc"

heading "Cold (the archive's pages dropped before each run; 2 runs)"
hyperfine --runs 2 --style none --export-markdown "$bin/streams-table.md" \
  --prepare "$bin/bench/drop_cache $gz $zst $xz" \
  "$bin/vmlist $gz" "igzip -dc $gz" "$bin/vmlist $zst" "zstd -dc $zst" "$bin/vmlist $xz" "xz -T0 -dc $xz" >/dev/null 2>&1 || true
cat "$bin/streams-table.md"
echo

heading "vm's first screen on a pty of 80x25 (bench/screen_time; target 50 ms)"
first=$("$bin/vmlist" "$gz" | sed -n 16p | awk -F, '{ print $NF }')
for f in "$gz" "$zst" "$xz"; do
  hyperfine -N --warmup 1 --runs 5 --style none --export-markdown "$bin/streams-table.md" \
    "$bin/bench/screen_time 25 80 $first Quit -- $bin/vm $f" >/dev/null 2>&1 || true
  echo "$(basename "$f"): $(tail -1 "$bin/streams-table.md")"
done
echo

heading "Peak memory at 1,000,000 entries (million.tar.gz; target: vm under 96 MiB = 98304 KiB)"
m=$store/million.tar.gz
last=$("$bin/vmlist" "$m" | tail -2 | head -1 | awk -F, '{ print $NF }')
/usr/bin/time -f "vmlist %M KiB" -o "$bin/streams-peak" "$bin/vmlist" "$m" >/dev/null && cat "$bin/streams-peak"
/usr/bin/time -f "vm (End, then F10) %M KiB" -o "$bin/streams-peak" "$bin/bench/screen_time" --end "$last" 25 80 folder0000/file0000015.txt Quit -- "$bin/vm" "$m" >/dev/null && cat "$bin/streams-peak"
