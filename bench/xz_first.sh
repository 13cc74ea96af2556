#!/usr/bin/env bash
# vm's first screen on the tar.xz of the streams bench, an earlier commit's
# build against this tree's: runs taken in turn (before, after, before, ...)
# so that both see the same load; the decoder alone to the bytes that screen
# needs (bench/xz_first_bytes: liblzma on one thread, on threads given all
# the input, vm's source); then the whole listing by vmlist, before and after,
# against xz -T0 -dc, warm and cold.  Run after `bash bench/streams.sh`
# (its archives are used).
#
#   git archive COMMIT | tar -x -C /tmp/before
#   cmake -S /tmp/before -B /tmp/before/build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/before/build-bench -j4 --target vm vmlist
#   bash bench/xz_first.sh /tmp/before/build-bench [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/xz_first.sh BUILD-FOLDER-OF-THE-EARLIER-COMMIT [RUNS]}
runs=${2:-20}
new=$PWD/build-bench
store=$new/archives/streams-12000
xz=$store/tree.tar.xz gz=$store/tree.tar.gz zst=$store/tree.tar.zst
export LANG=C.UTF-8 TZ=UTC TERM=xterm
cmake --build build-bench -j4 --target vm vmlist screen_time drop_cache xz_first_bytes >/dev/null
load() { cut -d' ' -f1-3 /proc/loadavg; }
echo "before: $old; after: commit $(git rev-parse --short HEAD); $(nproc) cores; $(date -u '+%Y-%m-%d %H:%M UTC')"
echo

# The 16th entry's name is on the first screen of 80x25.
mark=$("$new/vmlist" "$gz" | sed -n 16p | awk -F, '{ print $NF }')
first_screen() {  # build folder, archive: prints the milliseconds
  "$new/bench/screen_time" 25 80 "$mark" Quit -- "$1/vm" "$2" | awk '{ print $3 }'
}
summary() {  # milliseconds, one a line: mean, median, min, max
  sort -n | awk '{ v[NR] = $1; s += $1 } END { printf "%.1f | %.1f | %.1f | %.1f", s / NR, v[int((NR + 1) / 2)], v[1], v[NR] }'
}
echo "First screen on a pty of 80x25 (bench/screen_time 25 80 $mark Quit -- vm ARCHIVE), $runs runs each in turn, load $(load)"
echo
echo "| archive | build | mean ms | median | min | max |"
echo "|---|---|---|---|---|---|"
for f in "$xz" "$gz" "$zst"; do
  : > "$new/xz-first-old" && : > "$new/xz-first-new"
  first_screen "$old" "$f" >/dev/null && first_screen "$new" "$f" >/dev/null  # warm-up
  for ((i = 0; i < runs; i++)); do
    first_screen "$old" "$f" >> "$new/xz-first-old"
    first_screen "$new" "$f" >> "$new/xz-first-new"
  done
  echo "| $(basename "$f") | before | $(summary < "$new/xz-first-old") |"
  echo "| $(basename "$f") | after | $(summary < "$new/xz-first-new") |"
done
echo
echo "load after: $(load)"
echo

# The bytes up to the end of the 18th entry's header (80x25 lists 18 entries).
header=$(xz -dc "$xz" | tar -tR | sed -n 18p | sed -E 's/^block ([0-9]+):.*/\1/')
bytes=$(( (header + 1) * 512 ))
echo "The decoder alone to the first $bytes unpacked bytes (bench/xz_first_bytes WAY tree.tar.xz $bytes), $runs runs each in turn, load $(load)"
echo
echo "| way | mean ms | median | min | max |"
echo "|---|---|---|---|---|"
for way in one threads source; do : > "$new/xz-first-$way"; done
for ((i = 0; i < runs; i++)); do
  for way in one threads source; do
    "$new/bench/xz_first_bytes" "$way" "$xz" "$bytes" | awk '{ print $4 }' >> "$new/xz-first-$way"
  done
done
for way in one threads source; do echo "| $way | $(summary < "$new/xz-first-$way") |"; done
echo

echo "Whole listing, warm (hyperfine -N, 1 warm-up, 5 runs), load $(load)"
echo
hyperfine -N --warmup 1 --runs 5 --style none --export-markdown "$new/xz-first-table.md" \
  "$old/vmlist $xz" "$new/vmlist $xz" "xz -T0 -dc $xz" >/dev/null 2>&1 || true
cat "$new/xz-first-table.md"
echo
echo "Whole listing, cold (the archive's pages dropped before each run; 3 runs), load $(load)"
echo
hyperfine --runs 3 --style none --export-markdown "$new/xz-first-table.md" --prepare "$new/bench/drop_cache $xz" \
  "$old/vmlist $xz" "$new/vmlist $xz" "xz -T0 -dc $xz" >/dev/null 2>&1 || true
cat "$new/xz-first-table.md"
echo
echo "load at the end: $(load)"
