#!/usr/bin/env bash
# The sorts of an earlier commit's Release build and this tree's, side by
# side: `sort_bench vm ZIP` on the dense zip, the zip in 20,000 folders and the
# zip of a million names stored twice, ROUNDS rounds each (default 5), the two
# builds taking turns so that both see the same load.  Per order: the median
# time of the rounds, the longest wait of a key in any round; the peak memory
# of the whole run, the most of any round.  Run after `bash bench/sort.sh`
# (its archives are used; the pairs zip is made here when it is missing).
#
#   git archive COMMIT | tar -x -C /tmp/before
#   cmake -S /tmp/before -B /tmp/before/build-bench -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/before/build-bench -j4 --target vm sort_bench
#   bash bench/sort_before_after.sh /tmp/before/build-bench [ROUNDS]   (markdown, also in build-bench/results-sort-before-after.md)
set -euo pipefail
cd "$(dirname "$0")/.."
export TZ=UTC LANG=C.UTF-8
old=${1:?usage: bench/sort_before_after.sh BUILD-FOLDER-OF-THE-EARLIER-COMMIT [ROUNDS]}
rounds=${2:-5}
new=$PWD/build-bench
cmake --build "$new" -j4 --target vm sort_bench >/dev/null
pairs=$new/archives/pairs-1000000/bench.pairs.zip
[ -e "$pairs" ] || { mkdir -p "$(dirname "$pairs")" && python3 bench/sort_pairs.py "$pairs" 1000000; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
exec > >(tee "$new/results-sort-before-after.md")

echo "Before ($old) and after ($new, commit $(git rev-parse --short HEAD)), $rounds rounds, load $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M')"
for zip in "$new/archives/dense-2000000/bench.zip" "$new/archives/folders-2000000-20000/bench.folders.zip" "$pairs"; do
  for ((r = 0; r < rounds; ++r)); do
    "$old/bench/sort_bench" "$old/vm" "$zip" >"$out/before.$r"
    "$new/bench/sort_bench" "$new/vm" "$zip" >"$out/after.$r"
  done
  echo
  echo "\`sort_bench vm $(basename "$zip")\`:"
  echo
  echo "| order | before | keys | after | keys |"
  echo "|---|---|---|---|---|"
  # Lines "by ORDER: N ms, longest between two looks at the keys M ms..."; "peak memory K KiB".
  # Lines "by ORDER: N ms, longest between two looks at the keys M ms, ..." (an
  # order by its line: Ctrl+F3 comes twice), then "peak memory K KiB".
  awk '
    /^by / {
      split($0, p, ": "); name[FNR] = substr(p[1], 4)
      keys = $0; sub(/.*the keys /, "", keys)
      side = FILENAME ~ /before/ ? "b" : "a"
      times[side, FNR, ++count[side, FNR]] = p[2] + 0
      if (keys + 0 > worst[side, FNR]) worst[side, FNR] = keys + 0
      if (FNR > last) last = FNR
    }
    /^peak memory/ { side = FILENAME ~ /before/ ? "b" : "a"; if ($3 > peak[side]) peak[side] = $3 }
    function median(side, line,   m, i, j, t, v) {
      m = count[side, line]
      for (i = 1; i <= m; ++i) v[i] = times[side, line, i]
      for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
      return v[int((m + 1) / 2)]
    }
    END {
      for (line = 1; line <= last; ++line)
        if (line in name)
          printf "| %s | %d ms | %.1f ms | %d ms | %.1f ms |\n", name[line], median("b", line), worst["b", line],
                 median("a", line), worst["a", line]
      printf "| peak memory | %d KiB | | %d KiB | |\n", peak["b"], peak["a"]
    }' "$out"/before.* "$out"/after.*
done
