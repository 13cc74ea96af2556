#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, seeds them from the fixtures and runs them.
#   bash fuzz/run.sh ci [SECONDS]        each target SECONDS (60), side by side;
#                                        fails on any crash, leak, sanitizer
#                                        report, failed property or timeout
#   bash fuzz/run.sh campaign [INPUTS [TARGET...]]
#                                        each target in turn on every core until
#                                        it has run INPUTS inputs (10,000,000);
#                                        prints the figures for fuzz/README.md
# Inputs that fail are left in build-fuzz/findings/<target>/.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-ci}
root=$PWD
targets=(walk definitions regex command typed)
bash scripts/install-deps clang libclang-rt-14-dev
CXX=clang++ cmake -S . -B build-fuzz -DVM_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null
work=$root/build-fuzz/run
rm -rf "$work" "$root/build-fuzz/findings"
mkdir -p "$work"
bash fuzz/make-seeds.sh "$work/seeds"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
common=(-timeout=2 -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1)

run_one() {  # target, then libFuzzer options
  local t=$1
  shift
  mkdir -p "$work/corpus/$t" "$root/build-fuzz/findings/$t"
  (cd "$work" && "$root/build-fuzz/fuzz/${t}_fuzz" "${common[@]}" "$@" \
    -artifact_prefix="$root/build-fuzz/findings/$t/" "corpus/$t" "seeds/$t")
}

if [ "$mode" = ci ]; then
  seconds=${2:-60}
  pids=()
  for t in "${targets[@]}"; do
    run_one "$t" -max_total_time="$seconds" > "$work/$t.log" 2>&1 &
    pids+=($!)
  done
  failed=0
  for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then
      echo "fuzz $t: $(grep -h 'stat::number_of_executed_units' "$work/$t.log" | awk '{print $2}') inputs, no finding"
    else
      failed=1
      echo "fuzz $t: FAILED"
      tail -40 "$work/$t.log"
      ls "$root/build-fuzz/findings/$t/"
    fi
  done
  exit $failed
fi

inputs=${2:-10000000}
[ $# -gt 2 ] && targets=("${@:3}")
jobs=${FUZZ_JOBS:-$(nproc)}
echo "| target | inputs | time | coverage (edges / features) | corpus | findings |"
echo "|---|---|---|---|---|---|"
for t in "${targets[@]}"; do
  start=$(date +%s)
  mkdir -p "$work/$t-jobs"
  (cd "$work/$t-jobs" && run_one "$t" -jobs="$jobs" -workers="$jobs" -runs=$(( (inputs + jobs - 1) / jobs )) \
    > "$work/$t.log" 2>&1) || true
  mv "$work"/fuzz-*.log "$work/$t-jobs/" 2>/dev/null || true
  seconds=$(( $(date +%s) - start ))
  done_inputs=$(cat "$work/$t-jobs"/fuzz-*.log | awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}')
  cov=$(cd "$work" && "$root/build-fuzz/fuzz/${t}_fuzz" -runs=0 "corpus/$t" 2>&1 | grep -E 'INITED|DONE' | tail -1 |
        sed -E 's/.*cov: ([0-9]+) ft: ([0-9]+).*/\1 \/ \2/')
  corpus=$(ls "$work/corpus/$t" | wc -l)
  findings=$(ls "$root/build-fuzz/findings/$t" | wc -l)
  echo "| $t | $done_inputs | ${seconds} s | $cov | $corpus | $findings |"
done
