#!/usr/bin/env bash
# Times vmlist and vm against the listing tools Debian has, on archives of
# 200,000 entries of every kind, and measures peak memory.  Prints markdown
# tables; bench/README.md records a run.
#   bash bench/run.sh [COUNT] [screen]
# With "screen" only the second table (vm's first screen, keys, memory) is made.
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-200000}
only_screen=${2:-}
bash scripts/install-deps hyperfine 7zip libarchive-tools time bc
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-bench -j"$(nproc)" >/dev/null
bin=$PWD/build-bench
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$bin/bench/make_archives" "$dir" "$count"
cd "$dir"

# The mean of a few runs, in milliseconds; slow tools get fewer runs.
mean_ms() {
  local once runs
  /usr/bin/time -f %e -o "$dir/once" bash -c "$1 >/dev/null 2>&1"
  once=$(tail -1 "$dir/once")
  runs=10
  if [ "$(echo "$once > 5" | bc)" = 1 ]; then runs=2; elif [ "$(echo "$once > 1" | bc)" = 1 ]; then runs=3; fi
  hyperfine --warmup 1 --runs "$runs" --export-csv t.csv "$1 >/dev/null 2>&1" >/dev/null 2>&1
  awk -F, 'NR==2 { printf "%.1f", $2 * 1000 }' t.csv
}
peak_kib() {
  /usr/bin/time -f %M -o "$dir/peak" bash -c "$1 >/dev/null 2>&1"
  tail -1 "$dir/peak"
}

declare -A tools=(
  [zip]="unzip -l|unzip -Z1|7zz l|bsdtar -tvf|lsar -l"
  [arj]="arj l|7zz l|lsar -l"
  [lzh]="lha l|7zz l|bsdtar -tvf|lsar -l"
  [arc]="arc l|nomarch -l|lsar -l"
  [hyp]=""
  [zoo]=""
  [descriptors.zip]="unzip -l|unzip -Z1|7zz l|bsdtar -tvf|lsar -l"
  [level2.lzh]="lha l|7zz l|bsdtar -tvf|lsar -l"
)
echo "Archives of $count entries, $(nproc) cores, $(date -u +%Y-%m-%d)."
echo
[ "$only_screen" = screen ] || {
echo "| kind | file | cat (floor) | vmlist | fastest other tool | its time | vmlist faster by | vmlist peak memory |"
echo "|---|---|---|---|---|---|---|---|"
for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  f=bench.$kind
  floor=$(mean_ms "cat $f")
  ours=$(mean_ms "$bin/vmlist $f")
  best="" best_ms=""
  IFS='|' read -ra list <<< "${tools[$kind]}"
  for t in "${list[@]}"; do
    [ -n "$t" ] || continue
    ms=$(mean_ms "$t $f")
    echo "  $kind: $t $ms ms" >&2
    if [ -z "$best_ms" ] || [ "$(echo "$ms < $best_ms" | bc)" = 1 ]; then best=$t best_ms=$ms; fi
  done
  ratio="-"
  [ -n "$best_ms" ] && ratio=$(echo "scale=1; $best_ms / $ours" | bc)x
  echo "| $kind | $(du -h "$f" | cut -f1) | $floor ms | $ours ms | ${best:-none} | ${best_ms:--} ms | $ratio | $(peak_kib "$bin/vmlist $f") KiB |"
done
}
echo
echo "| kind | vm start to first full screen | vmlist | ratio | vm peak memory | End | Home |"
echo "|---|---|---|---|---|---|---|"
printf '%s\n%s\n%s\n' /dev/null "$dir/view" cat > "$bin/vm.cfg.bench"
cp "$bin/vm.cfg.bench" "$dir/vm.cfg"
cp "$bin/vm" "$dir/vm"
for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
  f=bench.$kind
  # With no keyboard vm quits right after the first screen is drawn.
  screen=$(mean_ms "TERM=xterm $dir/vm $f </dev/null")
  ours=$(mean_ms "$bin/vmlist $f")
  keys=$("$bin/bench/keys_bench" "$dir/vm" "$f")
  end_ms=$(sed -E 's/.*End ([0-9.]+) ms.*/\1/' <<< "$keys")
  home_ms=$(sed -E 's/.*Home ([0-9.]+) ms.*/\1/' <<< "$keys")
  echo "| $kind | $screen ms | $ours ms | $(echo "scale=2; $screen / $ours" | bc) | $(peak_kib "TERM=xterm $dir/vm $f </dev/null") KiB | $end_ms ms | $home_ms ms |"
done
