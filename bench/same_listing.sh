#!/usr/bin/env bash
# Two vmlist builds list every file alike: each file of the folders given
# (by default the fixtures, the shared fixtures and corpus, and the fuzz
# regressions) in five forms (plain, --json, --csv, --names=auto,
# --names=cp866), on one thread and in blocks of 1 and of 3 entries on 3
# threads; stdout, stderr and the status compared.  Prints each difference
# and the count of listings compared.
#
#   bash bench/same_listing.sh OLD-VMLIST NEW-VMLIST [FOLDER-OR-FILE...]
set -uo pipefail
cd "$(dirname "$0")/.."
old=${1:?usage: bench/same_listing.sh OLD-VMLIST NEW-VMLIST [FOLDER-OR-FILE...]}
new=${2:?usage: bench/same_listing.sh OLD-VMLIST NEW-VMLIST [FOLDER-OR-FILE...]}
shift 2
[ $# -gt 0 ] || set -- tests/fixtures /work/shared/fixtures /work/shared/corpus fuzz/regressions
export TZ=UTC LANG=C.UTF-8 OLD=$old NEW=$new

compare_one() {
  local f=$1 form env diffs=0 runs=0 out
  out=$(mktemp -d)
  for form in "" --json --csv --names=auto --names=cp866; do
    for env in "VMLIST_THREADS=1" "VMLIST_THREADS=3 VMLIST_BLOCK=1" "VMLIST_THREADS=3 VMLIST_BLOCK=3"; do
      env $env "$OLD" $form "$f" > "$out/old.out" 2> "$out/old.err"; echo $? >> "$out/old.err"
      env $env "$NEW" $form "$f" > "$out/new.out" 2> "$out/new.err"; echo $? >> "$out/new.err"
      runs=$((runs + 1))
      if ! cmp -s "$out/old.out" "$out/new.out" || ! cmp -s "$out/old.err" "$out/new.err"; then
        echo "DIFFERENT: $env vmlist $form $f"
        diffs=$((diffs + 1))
      fi
    done
  done
  rm -rf "$out"
  echo "runs $runs diffs $diffs"
}
export -f compare_one

find "$@" -type f -print0 | xargs -0 -n1 -P3 bash -c 'compare_one "$0"' |
  awk '/^runs/ { runs += $2; diffs += $4; next } { print } END { printf "%d listings compared, %d different\n", runs, diffs }'
