# Shared by the benchmark scripts that compare vm with one archiver run:
# sourced after `work` is set.

mean_ms() {  # hyperfine's mean in ms of COMMAND, run with PREPARE before each of RUNS runs
  hyperfine -N --warmup 1 --runs "$3" --prepare "$2" --export-csv "$work/t.csv" "$1" >/dev/null 2>&1
  awk -F, 'NR==2 { printf "%.0f", $2 * 1000 }' "$work/t.csv"
}

verdict() {  # FIGURE YARDSTICK [TARGET, 2 unless given]
  local ratio
  ratio=$(echo "scale=2; $1 / $2" | bc)
  if [ "$(echo "$1 <= ${3:-2} * $2" | bc)" = 1 ]; then echo "✓ (${ratio}x)"; else echo "✗ (${ratio}x)"; fi
}
