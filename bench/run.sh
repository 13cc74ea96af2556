#!/usr/bin/env bash
# Times vmlist and vm against the listing tools Debian has, warm (the archive
# in the page cache) and cold (its pages dropped before every run), on dense
# archives of one-byte entries and on real-size archives of 100 kB entries.
# Prints markdown tables, each with its target beside the figure, and keeps
# them in build-bench/results-MODE.md; bench/README.md records a run.
#
#   bash bench/run.sh all               every table below, into build-bench/results.md
#   bash bench/run.sh list [COUNT]      listing, warm and cold: real-size and dense archives
#   bash bench/run.sh cold              listing of the real-size archives only
#   bash bench/run.sh screen [COUNT...] vm's first screen, warm and cold, 80x25 and 200x60
#                                       (default 200000 2000000)
#   bash bench/run.sh end [COUNT]       End, on the in-memory console and on a terminal (2000000)
#   bash bench/run.sh memory [COUNT]    peak memory of vmlist and vm (2000000)
#   bash bench/run.sh nested [COUNT]    an inner archive's first screen after its extraction (100000)
#   bash bench/run.sh folders [COUNT [FOLDERS]]  the folder view, find and the marks
#                                       on a zip of COUNT entries in FOLDERS folders (2000000 20000)
#   bash bench/run.sh names [COUNT]     vmlist --names=auto against vmlist (2000000)
#   bash bench/run.sh floor [COUNT]     vmlist against cat of the archive (2000000)
#   bash bench/run.sh forms [COUNT]     vmlist --json and --csv against vmlist (2000000)
#   bash bench/run.sh view              View of a one-line file from a zip against unzip -p
#   bash bench/run.sh clean             removes the archives kept in build-bench/archives
#   bash bench/run.sh [COUNT] [screen]  the earlier tables: warm only, archives in a temporary folder
#
# The archives are made once and kept in build-bench/archives (about 4 GB with
# the dense ones of 2,000,000 entries); the real-size ones take a minute or two.
# Times are shown in UTC (TZ=UTC); with BENCH_TZ=unset, TZ is left unset, so
# that every tool reads the zone from /etc/localtime as on most desktops.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bin=$root/build-bench
store=$bin/archives
export TERM=xterm LANG=C.UTF-8 TZ=UTC
if [ "${BENCH_TZ:-}" = unset ]; then unset TZ; fi
mode=${1:-}

build() {
  bash scripts/install-deps hyperfine 7zip libarchive-tools time bc
  cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build-bench -j4 >/dev/null
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# --- Archives ---------------------------------------------------------------

# Dense archives of COUNT one-byte entries, remade when make_archives changes.
dense_dir() {
  local dir=$store/dense-$1
  if [ ! -e "$dir/.done" ] || [ "$bin/bench/make_archives" -nt "$dir/.done" ]; then
    echo "making the dense archives of $1 entries in $dir" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    "$bin/bench/make_archives" "$dir" "$1"
    # Written pages are dirty until synced, and only clean ones can be dropped.
    sync "$dir"/bench.*
    touch "$dir/.done"
  fi
  echo "$dir"
}

# A zip of COUNT entries spread over FOLDERS folders, made once.
folders_dir() {
  local dir=$store/folders-$1-$2
  if [ ! -e "$dir/.done" ] || [ "$bin/bench/make_archives" -nt "$dir/.done" ]; then
    echo "making the zip of $1 entries in $2 folders in $dir" >&2
    rm -rf "$dir"
    mkdir -p "$dir"
    "$bin/bench/make_archives" --folders "$2" "$dir" "$1"
    sync "$dir"/bench.*
    touch "$dir/.done"
  fi
  echo "$dir"
}

# Real-size archives made by the real archivers: a zip of 20,000 stored
# entries of 100 kB (2 GB), an lzh and an arj of 3,000 (300 MB).
real_dir() {
  local dir=$store/real
  if [ ! -e "$dir/.done" ]; then
    echo "making the real-size archives in $dir (a minute or two)" >&2
    rm -rf "$dir"
    mkdir -p "$dir/data"
    (
      cd "$dir"
      "$bin/bench/random_files" data 20000 100000 > files.txt
      zip -0 -q real.zip -@ < files.txt
      head -3000 files.txt > files3000.txt
      # jlha by name: lha may be lhasa, which cannot add.  "z": stored.
      xargs -a files3000.txt jlha az real.lzh > /dev/null
      xargs -a files3000.txt arj a -m0 -y real.arj > /dev/null
      rm -rf data files.txt files3000.txt
      sync real.zip real.lzh real.arj
    )
    touch "$dir/.done"
  fi
  echo "$dir"
}

# The name of an archive's last entry, for the End screen.
last_name() {
  "$bin/vmlist" "$1" | tail -2 | head -1 | awk -F, '{ print $NF }'
}

# --- Timing -----------------------------------------------------------------

# "MEAN SD" in milliseconds of COMMAND under hyperfine; with a FILE, the page
# cache of FILE is emptied before each run.  Slow commands get fewer runs.
hyper() {
  local command=$1 file=${2:-} once runs
  local prepare=()
  [ -z "$file" ] || prepare=(--prepare "$bin/bench/drop_cache $file")
  # A drop that fails (pages left cached) fails hyperfine's run below.
  [ -z "$file" ] || "$bin/bench/drop_cache" "$file" || true
  /usr/bin/time -f %e -o "$scratch/once" bash -c "$command >/dev/null 2>&1" || true
  once=$(tail -1 "$scratch/once")
  runs=10
  if [ "$(echo "$once > 5" | bc)" = 1 ]; then runs=2; elif [ "$(echo "$once > 1" | bc)" = 1 ]; then runs=3; fi
  if ! hyperfine -N --warmup 1 --runs "$runs" "${prepare[@]}" --export-csv "$scratch/t.csv" \
       "$command" >/dev/null 2>"$scratch/err"; then
    echo "  failed: $command" >&2
    echo "- -"
    return
  fi
  awk -F, 'NR==2 { printf "%.1f %.1f\n", $2 * 1000, $3 * 1000 }' "$scratch/t.csv"
}

# "12.3 ± 0.4" from "MEAN SD".
shown() { awk '{ if ($1 == "-") print "failed"; else printf "%s ± %s", $1, $2 }' <<< "$1"; }
mean() { cut -d' ' -f1 <<< "$1"; }

# "✓" when A <= B ("?" when either is not known, nothing when B is "-"), "✗ (N.Nx)" otherwise.
verdict() {
  if [ "$2" = - ]; then return; fi
  if ! [[ $1 =~ ^[0-9.]+$ && $2 =~ ^[0-9.]+$ ]]; then echo "?"; return; fi
  if [ "$(echo "$1 <= $2" | bc)" = 1 ]; then echo "✓"; else echo "✗ ($(echo "scale=2; $1 / $2" | bc)x)"; fi
}

peak_kib() {
  if /usr/bin/time -f %M -o "$scratch/peak" "$@" </dev/null >/dev/null 2>&1; then
    tail -1 "$scratch/peak"
  else
    echo "failed"
  fi
}

heading() {
  echo "$1, $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg), $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD), $(if [ -n "${TZ+x}" ]; then echo "TZ=$TZ"; else echo "TZ unset"; fi)."
  echo
}

# The other listing tools Debian has, by kind.
declare -A listers=(
  [zip]="unzip -Z1|unzip -l|7zz l|bsdtar -tvf"
  [arj]="arj l|7zz l"
  [lzh]="lhasa l|jlha l|7zz l|bsdtar -tvf"
  [arc]="arc l|nomarch -l"
  [hyp]=""
  [zoo]=""
)
kind_of() { local k=${1##*.}; echo "$k"; }
size_of() { numfmt --to=si --round=nearest --suffix=B "$(stat -c %s "$1")"; }

# --- Listing ----------------------------------------------------------------

# One row per tool, warm and cold, then the summary row of the archive.
# Leaves the figures in the globals floor ours ours_cold best best_ms best_cold
# best_cold_ms, and each tool's cold mean in cold_ms.  With warm_only set, no
# cold runs.
declare -A cold_ms
warm_only=""
cold_hyper() { if [ -n "$warm_only" ]; then echo "- -"; else hyper "$1" "$2"; fi; }
list_archive() {
  local f=$1 label=$2 extra=${3:-}
  local kind tools t warm cold
  kind=$(kind_of "$f")
  floor=$(hyper "cat $f")
  ours=$(hyper "$bin/vmlist $f")
  ours_cold=$(cold_hyper "$bin/vmlist $f" "$f")
  echo "| $label | vmlist | $(shown "$ours") | $(shown "$ours_cold") |" >> "$scratch/detail"
  echo "| $label | cat (floor) | $(shown "$floor") | |" >> "$scratch/detail"
  best="" best_ms=- best_cold="" best_cold_ms=-
  IFS='|' read -ra tools <<< "${listers[$kind]}${extra}"
  for t in "${tools[@]}"; do
    [ -n "$t" ] || continue
    warm=$(hyper "$t $f")
    cold=$(cold_hyper "$t $f" "$f")
    echo "  $label: $t warm $warm cold $cold" >&2
    echo "| $label | $t | $(shown "$warm") | $(shown "$cold") |" >> "$scratch/detail"
    cold_ms[$t]=$(mean "$cold")
    if [ "$(mean "$warm")" != - ] && { [ "$best_ms" = - ] || [ "$(echo "$(mean "$warm") < $best_ms" | bc)" = 1 ]; }; then
      best=$t best_ms=$(mean "$warm")
    fi
    if [ "$(mean "$cold")" != - ] && { [ "$best_cold_ms" = - ] || [ "$(echo "$(mean "$cold") < $best_cold_ms" | bc)" = 1 ]; }; then
      best_cold=$t best_cold_ms=$(mean "$cold")
    fi
  done
}

detail_table() {
  echo "| archive | tool | warm ms | cold ms |"
  echo "|---|---|---|---|"
  cat "$scratch/detail"
  : > "$scratch/detail"
  echo
}

# Real-size archives: cold, vmlist no slower than unzip -Z1 on the zip and
# than the fastest other lister on lzh and arj.
list_real() {
  local dir f label target target_ms
  dir=$(real_dir)
  heading "Real-size archives (100 kB entries), warm and cold (page cache of the archive emptied before each run)"
  : > "$scratch/summary"
  for f in "$dir/real.zip" "$dir/real.lzh" "$dir/real.arj"; do
    label="$(kind_of "$f"), $(size_of "$f"), $("$bin/vmlist" "$f" | tail -1 | cut -d, -f6)"
    list_archive "$f" "$label" "|lsar -l"
    if [ "$(kind_of "$f")" = zip ]; then
      target="unzip -Z1" target_ms=${cold_ms[unzip -Z1]}
    else
      target="fastest other: $best_cold" target_ms=$best_cold_ms
    fi
    echo "| $label | $(shown "$ours_cold") | $target | ${target_ms} | $(verdict "$(mean "$ours_cold")" "$target_ms") | $(shown "$ours") |" >> "$scratch/summary"
  done
  echo "| archive | vmlist cold ms | target: no slower than | its cold ms | met | vmlist warm ms |"
  echo "|---|---|---|---|---|---|"
  cat "$scratch/summary"
  echo
  detail_table
}

# Dense archives: warm, vmlist within 8x of cat on every kind.
list_dense() {
  local count=$1 dir kind f ratio
  dir=$(dense_dir "$count")
  heading "Dense archives of $count one-byte entries (make_archives), warm and cold"
  : > "$scratch/summary"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=$dir/bench.$kind
    list_archive "$f" "$kind, $(size_of "$f")"
    ratio=$(echo "scale=1; $(mean "$ours") / $(mean "$floor")" | bc)
    local ahead=-
    [ "$best_ms" = - ] || ahead=$(echo "scale=1; $best_ms / $(mean "$ours")" | bc)x
    echo "| $kind | $(shown "$floor") | $(shown "$ours") | ${ratio}x | $(verdict "$ratio" 8) | ${best:-none} | $best_ms | $ahead | $(shown "$ours_cold") | ${best_cold:-none} | $best_cold_ms |" >> "$scratch/summary"
  done
  echo "| kind | cat warm ms | vmlist warm ms | vmlist / cat | target ≤ 8x | fastest other warm | its ms | vmlist ahead by | vmlist cold ms | fastest other cold | its ms |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|"
  cat "$scratch/summary"
  echo
  detail_table
}

# --- The browser on a terminal ------------------------------------------------

# The first screen is over when a name of its list and the key bar have been
# written to the terminal (the key bar is the last row, drawn last).
first_name() {
  "$bin/vmlist" "$1" | sed -n 16p | awk -F, '{ print $NF }'
}

screen_cell() {
  local f=$1 rows=$2 columns=$3 cold=${4:-}
  hyper "$bin/bench/screen_time $rows $columns $(first_name "$f") Quit -- $bin/vm $f" "$cold"
}

# Warm: 50 ms at 2,000,000 entries, and within 1.5x of vmlist at 200,000.
# Cold: 100 ms on every archive.
screen_row() {
  local f=$1 label=$2 count=$3 w80 w200 c80 c200 list warm_target
  w80=$(screen_cell "$f" 25 80)
  w200=$(screen_cell "$f" 60 200)
  c80=$(screen_cell "$f" 25 80 "$f")
  c200=$(screen_cell "$f" 60 200 "$f")
  list=$(hyper "$bin/vmlist $f")
  case $count in
    200000) warm_target=$(echo "scale=1; $(mean "$list") * 1.5 / 1" | bc) ;;
    2000000) warm_target=50 ;;
    *) warm_target=- ;;
  esac
  echo "  screen $label: $w80 / $w200 / $c80 / $c200" >&2
  echo "| $label | $(shown "$w80") $(verdict "$(mean "$w80")" "$warm_target") | $(shown "$w200") $(verdict "$(mean "$w200")" "$warm_target") | $warm_target | $(shown "$c80") $(verdict "$(mean "$c80")" 100) | $(shown "$c200") $(verdict "$(mean "$c200")" 100) | $(shown "$list") |"
}

screen_header() {
  echo "| archive | warm 80x25 ms | warm 200x60 ms | warm target ms | cold 80x25 ms | cold 200x60 ms | vmlist warm ms |"
  echo "|---|---|---|---|---|---|---|"
}

screen_mode() {
  local counts=("$@") count dir kind f
  [ ${#counts[@]} -gt 0 ] || counts=(200000 2000000)
  heading "vm's first full screen on a pty of 80x25 and 200x60 (bench/screen_time: start to the key bar drawn after the list; cold target 100 ms; warm: within 1.5x of vmlist at 200,000 entries, 50 ms at 2,000,000)"
  for count in "${counts[@]}"; do
    dir=$(dense_dir "$count")
    echo "Dense archives of $count entries:"
    echo
    screen_header
    for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
      screen_row "$dir/bench.$kind" "$kind" "$count"
    done
    echo
  done
  dir=$(real_dir)
  echo "Real-size archives:"
  echo
  screen_header
  for f in "$dir/real.zip" "$dir/real.lzh" "$dir/real.arj"; do
    screen_row "$f" "$(kind_of "$f"), $(size_of "$f")" real
  done
  echo
}

# End: keys_bench on the in-memory console (the list loaded first), and on a
# pty from the start to the screen with the last entry, End pressed as soon as
# the first screen is there.  Target: within 1.1x vmlist.
end_mode() {
  local count=${1:-2000000} dir kind f keys end_ms terminal list
  dir=$(dense_dir "$count")
  heading "End on $count entries, warm (target: within 1.1x vmlist on the same file)"
  echo "| kind | keys_bench End ms | keys_bench list and first screen ms | pty: start to End's screen ms | vmlist ms | pty / vmlist | target ≤ 1.1x |"
  echo "|---|---|---|---|---|---|---|"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=$dir/bench.$kind
    keys=$("$bin/bench/keys_bench" "$bin/vm" "$f")
    end_ms=$(sed -E 's/.*End ([0-9.]+) ms.*/\1/' <<< "$keys")
    local loaded
    loaded=$(sed -E 's/.*first screen ([0-9.]+) ms.*/\1/' <<< "$keys")
    terminal=$(hyper "$bin/bench/screen_time --end $(last_name "$f") 25 80 $(first_name "$f") Quit -- $bin/vm $f")
    list=$(hyper "$bin/vmlist $f")
    local ratio
    ratio=$(echo "scale=2; $(mean "$terminal") / $(mean "$list")" | bc)
    echo "| $kind | $end_ms | $loaded | $(shown "$terminal") | $(shown "$list") | ${ratio}x | $(verdict "$ratio" 1.1) |"
  done
  echo
}

# Peak memory: vm on a pty with End pressed, so that the whole directory is
# read, then F10.  Target: vm under 21 MiB.
memory_mode() {
  local count=${1:-2000000} dir kind f ours vm
  dir=$(dense_dir "$count")
  heading "Peak memory (/usr/bin/time -f %M) at $count entries (target: vm in the flat list under 21 MiB = 21504 KiB)"
  echo "| kind | vmlist KiB | vm KiB (whole directory read: End, then F10) | target < 21504 KiB |"
  echo "|---|---|---|---|"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=$dir/bench.$kind
    ours=$(peak_kib "$bin/vmlist" "$f")
    vm=$(peak_kib "$bin/bench/screen_time" --end "$(last_name "$f")" 25 80 "$(first_name "$f")" Quit -- "$bin/vm" "$f")
    echo "| $kind | $ours | $vm | $(verdict "$vm" 21503) |"
  done
  echo
}

# The folder view, find and the marks, warm, after the whole directory is
# read: folders_bench on the in-memory console, five runs; vm's peak memory
# on a pty with the folder view open (F2, then F10).
folders_mode() {
  local count=${1:-2000000} folders=${2:-20000} dir f run list peak
  dir=$(folders_dir "$count" "$folders")
  f=$dir/bench.folders.zip
  heading "Folders, find and marks on a zip of $count entries in $folders folders, warm (targets: first F2 ≤ 300 ms, open and leave ≤ 50 ms, * ≤ 100 ms, find with no match ≤ 2x vmlist with keys looked at every ≤ 50 ms, peak memory < 64 MiB)"
  list=$(hyper "$bin/vmlist $f")
  echo "vmlist: $(shown "$list") ms"
  echo
  echo "| run | first F2 ms (the index made) | F2 ms | open a folder, most ms | leave, most ms | * ms | find, no match ms | find / vmlist | longest between two looks at the keys ms | bench peak KiB |"
  echo "|---|---|---|---|---|---|---|---|---|---|"
  for run in 1 2 3 4 5; do
    "$bin/bench/folders_bench" "$bin/vm" "$f" > "$scratch/folders"
    local first f2 open leave star find gap kib
    first=$(sed -nE 's/^first F2 after the reading ([0-9.]+) ms.*/\1/p' "$scratch/folders")
    f2=$(sed -nE 's/.*F2 ([0-9.]+) ms, F2 back.*/\1/p' "$scratch/folders")
    open=$(sed -nE 's/^open a folder: .* most ([0-9.]+) ms; leave.*/\1/p' "$scratch/folders")
    leave=$(sed -nE 's/.*leave: .* most ([0-9.]+) ms$/\1/p' "$scratch/folders")
    star=$(sed -nE 's/^\* ([0-9.]+) ms.*/\1/p' "$scratch/folders")
    find=$(sed -nE 's/^find with no match ([0-9.]+) ms.*/\1/p' "$scratch/folders")
    gap=$(sed -nE 's/.*keys ([0-9.]+) ms$/\1/p' "$scratch/folders")
    kib=$(sed -nE 's/^peak memory ([0-9]+) KiB/\1/p' "$scratch/folders")
    echo "| $run | $first | $f2 | $open | $leave | $star | $find | $(echo "scale=2; $find / $(mean "$list")" | bc)x | $gap | $kib |"
  done
  peak=$(peak_kib "$bin/bench/screen_time" --key $'\033OQ' --end "of $count" 25 80 "$(first_name "$f")" Quit -- "$bin/vm" "$f")
  echo
  echo "vm on a pty with the folder view open (F2, then F10): peak $peak KiB $(verdict "$peak" 65535)"
  echo
}

# An archive of COUNT entries inside a zip, opened with View: from the end of
# its extraction (unzip writes the time) to its first screen, on the
# in-memory console.  Target: within 100 ms.
nested_mode() {
  local count=${1:-100000} dir kind out
  dir=$(dense_dir "$count")
  heading "An inner archive of $count entries opened from a zip, warm (target: first screen within 100 ms after its extraction)"
  echo "| inner kind | first screen after the extraction ends: mean, min, max of 10 runs | target ≤ 100 ms |"
  echo "|---|---|---|"
  for kind in zip lzh arj level2.lzh; do
    rm -rf "$scratch/nested"
    mkdir -p "$scratch/nested/work"
    cp "$dir/bench.$kind" "$scratch/nested/inner.$kind"
    (cd "$scratch/nested" && zip -q -0 outer.zip "inner.$kind")
    out=$("$bin/bench/nested_time" "$scratch/nested/work" "$scratch/nested/outer.zip" 10 | tail -1)
    local mean_ms
    mean_ms=$(sed -E 's/.*mean ([0-9.]+) ms.*/\1/' <<< "$out")
    echo "| $kind | $(sed -E 's/.*: (mean .*) \(.*/\1/' <<< "$out") | $(verdict "$mean_ms" 100) |"
  done
  echo
}

# The guess of the names' code page: vmlist --names=auto (the guess over every
# name, then the names printed in UTF-8) against vmlist (the stored bytes),
# warm, on the dense zip, and on a copy whose names each hold a CP437 byte
# ("dir000/f\x81le000000.txt": the listing waits for the guess), with the lzh
# and arj beside.  Target: at most 1.10x on ASCII names, 1.5x on CP437 ones.
names_mode() {
  local count=${1:-2000000} dir kind f plain guessed ratio
  dir=$(dense_dir "$count")
  if [ ! -e "$dir/bench.cp437.zip" ] || [ "$dir/bench.zip" -nt "$dir/bench.cp437.zip" ]; then
    python3 -c 'import sys; d = open(sys.argv[1], "rb").read(); open(sys.argv[2], "wb").write(d.replace(b"/file", b"/f\x81le"))' \
      "$dir/bench.zip" "$dir/bench.cp437.zip"
  fi
  heading "The names' guess on $count entries, warm (target: vmlist --names=auto within 1.10x vmlist, 1.5x on CP437 names)"
  echo "| archive | vmlist ms | vmlist --names=auto ms | ratio | target |"
  echo "|---|---|---|---|---|"
  for kind in zip cp437.zip lzh arj; do
    f=$dir/bench.$kind
    plain=$(hyper "$bin/vmlist $f")
    guessed=$(hyper "$bin/vmlist --names=auto $f")
    ratio=$(echo "scale=3; $(mean "$guessed") / $(mean "$plain")" | bc)
    local target=1.10
    [ "$kind" != cp437.zip ] || target=1.5
    echo "| $kind | $(shown "$plain") | $(shown "$guessed") | ${ratio}x | ${target}x $(verdict "$ratio" "$target") |"
  done
  echo
}

# vmlist against the I/O floor (`cat` of the archive) on the dense archives
# of COUNT entries, warm.  Target: within 3x.
floor_mode() {
  local count=${1:-2000000} dir kind f floor ours ratio
  dir=$(dense_dir "$count")
  heading "vmlist against cat on $count entries, warm (target: within 3x cat)"
  echo "| kind | cat ms | vmlist ms | vmlist / cat | target ≤ 3x |"
  echo "|---|---|---|---|---|"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=$dir/bench.$kind
    floor=$(hyper "cat $f")
    ours=$(hyper "$bin/vmlist $f")
    ratio=$(echo "scale=2; $(mean "$ours") / $(mean "$floor")" | bc)
    echo "| $kind | $(shown "$floor") | $(shown "$ours") | ${ratio}x | $(verdict "$ratio" 3) |"
  done
  echo
}

# vmlist --json and --csv against the plain form, warm, on the dense archives.
forms_mode() {
  local count=${1:-2000000} dir kind f plain json csv
  dir=$(dense_dir "$count")
  heading "The forms for scripts on $count entries, warm (target: vmlist --json and --csv within 1.3x vmlist)"
  echo "| archive | vmlist ms | --json ms | ratio | target ≤ 1.3x | --csv ms | ratio | target ≤ 1.3x | bytes: plain, json, csv |"
  echo "|---|---|---|---|---|---|---|---|---|"
  for kind in zip lzh arj zoo; do
    f=$dir/bench.$kind
    plain=$(hyper "$bin/vmlist $f")
    json=$(hyper "$bin/vmlist --json $f")
    csv=$(hyper "$bin/vmlist --csv $f")
    local rj rc
    rj=$(echo "scale=3; $(mean "$json") / $(mean "$plain")" | bc)
    rc=$(echo "scale=3; $(mean "$csv") / $(mean "$plain")" | bc)
    echo "| $kind | $(shown "$plain") | $(shown "$json") | ${rj}x | $(verdict "$rj" 1.3) | $(shown "$csv") | ${rc}x | $(verdict "$rc" 1.3) | $("$bin/vmlist" "$f" | wc -c), $("$bin/vmlist" --json "$f" | wc -c), $("$bin/vmlist" --csv "$f" | wc -c) |"
  done
  echo
}

# View of a one-line file from a zip, as vm runs it with the shipped
# definitions (unzip into the view directory, the viewer `true`, the file
# removed), against `unzip -p` of that file alone, warm.
view_mode() {
  local v="$scratch/viewed" ours unzip_ms
  mkdir -p "$v/work"
  echo "one line of text" > "$v/line.txt"
  (cd "$v" && zip -q one.zip line.txt)
  heading "View of a one-line file from a zip, warm (target: within 10 ms over unzip -p of it)"
  ours=$("$bin/bench/view_time" "$v/work" "$v/one.zip" "$root/archivers.def" 30)
  unzip_ms=$(mean "$(hyper "unzip -p $v/one.zip line.txt")")
  local view_ms
  view_ms=$(sed -E 's/^view ([0-9.]+) ms.*/\1/' <<< "$ours")
  echo "| case | vm's View ms | unzip -p ms | over unzip -p | target ≤ 10 ms over |"
  echo "|---|---|---|---|---|"
  local over
  over=$(echo "scale=1; $view_ms - $unzip_ms" | bc)
  echo "| one line of text in a zip of one entry | $view_ms | $unzip_ms | $over ms | $(verdict "$over" 10) |"
  echo
  echo "($ours)"
  echo
}

# The earlier tables, warm only, on archives in a temporary folder.
earlier_tables() {
  local count=$1 only_screen=$2 dir=$scratch/dense kind f
  warm_only=yes
  mkdir -p "$dir"
  "$bin/bench/make_archives" "$dir" "$count"
  cd "$dir"
  echo "Archives of $count entries, $(nproc) cores, $(date -u +%Y-%m-%d)."
  echo
  [ "$only_screen" = screen ] || {
  echo "| kind | file | cat (floor) | vmlist | fastest other tool | its time | vmlist faster by | vmlist peak memory |"
  echo "|---|---|---|---|---|---|---|---|"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=bench.$kind
    list_archive "$f" "$kind" "$( [ "$(kind_of "$f")" = hyp ] || [ "$(kind_of "$f")" = zoo ] || echo "|lsar -l")"
    : > "$scratch/detail"
    local ratio=-
    [ "$best_ms" = - ] || ratio=$(echo "scale=1; $best_ms / $(mean "$ours")" | bc)x
    echo "| $kind | $(du -h "$f" | cut -f1) | $(mean "$floor") ms | $(mean "$ours") ms | ${best:-none} | $best_ms ms | $ratio | $(peak_kib "$bin/vmlist" "$f") KiB |"
  done
  }
  echo
  echo "| kind | vm start to first full screen | vmlist | ratio | vm peak memory | End | Home |"
  echo "|---|---|---|---|---|---|---|"
  for kind in zip arj lzh arc hyp zoo descriptors.zip level2.lzh; do
    f=bench.$kind
    # With no keyboard vm quits right after the first screen is drawn.  Its
    # output is no terminal, so ncurses takes the size from LINES and COLUMNS
    # (without them, from terminfo: 24 rows for xterm).
    local screen keys
    screen=$(mean "$(LINES=25 COLUMNS=80 hyper "$bin/vm $f")")
    ours=$(mean "$(hyper "$bin/vmlist $f")")
    keys=$("$bin/bench/keys_bench" "$bin/vm" "$f")
    echo "| $kind | $screen ms | $ours ms | $(echo "scale=2; $screen / $ours" | bc) | $(LINES=25 COLUMNS=80 peak_kib "$bin/vm" "$f") KiB | $(sed -E 's/.*End ([0-9.]+) ms.*/\1/' <<< "$keys") ms | $(sed -E 's/.*Home ([0-9.]+) ms.*/\1/' <<< "$keys") ms |"
  done
}

: > "$scratch/detail"
case $mode in
  clean)
    rm -rf "$store"
    echo "removed $store"
    exit 0 ;;
  list|cold|screen|end|memory|nested|folders|names|forms|floor|view|all) build ;;
  ''|[0-9]*) build; earlier_tables "${1:-200000}" "${2:-}"; exit 0 ;;
  *) awk 'NR > 1 && !/^#/ { exit } NR > 1 { sub(/^# ?/, ""); print }' "$0"; exit 2 ;;
esac
shift
case $mode in
  list) { list_real; list_dense "${1:-200000}"; } | tee "$bin/results-list.md" ;;
  cold) list_real | tee "$bin/results-cold.md" ;;
  screen) screen_mode "$@" | tee "$bin/results-screen.md" ;;
  end) end_mode "${1:-2000000}" | tee "$bin/results-end.md" ;;
  memory) memory_mode "${1:-2000000}" | tee "$bin/results-memory.md" ;;
  nested) nested_mode "${1:-100000}" | tee "$bin/results-nested.md" ;;
  folders) folders_mode "${1:-2000000}" "${2:-20000}" | tee "$bin/results-folders.md" ;;
  names) names_mode "${1:-2000000}" | tee "$bin/results-names.md" ;;
  floor) floor_mode "${1:-2000000}" | tee "$bin/results-floor.md" ;;
  forms) forms_mode "${1:-2000000}" | tee "$bin/results-forms.md" ;;
  view) view_mode | tee "$bin/results-view.md" ;;
  all)
    {
      list_real
      list_dense 200000
      screen_mode 200000 2000000
      end_mode 2000000
      memory_mode 2000000
      nested_mode 100000
      folders_mode 2000000 20000
      names_mode 2000000
      floor_mode 2000000
      forms_mode 2000000
      view_mode
    } | tee "$bin/results.md"
    echo "tables in $bin/results.md" >&2 ;;
esac
