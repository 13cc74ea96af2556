#!/usr/bin/env bash
# The tests do not depend on the length of the checkout's, the build folder's
# or the temporary folder's path: the sources are copied to a path of 150
# characters and built there, and the terminal tests, the programs' tests and
# those of the real archivers run from that build with TMPDIR as long.
# Usage: long_path_test.sh SOURCE_DIR
set -euo pipefail
source=$1
base=$(mktemp -d /tmp/vm-long.XXXXXX)
trap 'rm -rf "$base"' EXIT
# A path of exactly `length` characters below `base`, in parts of up to 40.
long_path() {
  local path=$1 length=$2 part
  while [ ${#path} -lt "$length" ]; do
    part=$((length - ${#path} - 1))
    [ $part -gt 40 ] && part=40
    [ $part -lt 1 ] && part=1
    path="$path/$(printf '%*s' "$part" '' | tr ' ' d)"
  done
  printf '%s' "$path"
}
clone=$(long_path "$base/clone" 150)
temp=$(long_path "$base/temp" 150)
[ ${#clone} = 150 ] && [ ${#temp} = 150 ] || { echo "FAIL: paths of ${#clone} and ${#temp} characters"; exit 1; }
mkdir -p "$clone" "$temp"
# The files a clone would have: git's own list where there is one.
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source" ls-files -z --cached --others --exclude-standard |
    tar -C "$source" --null -T - -cf - | tar -C "$clone" -xf -
else
  tar -C "$source" --exclude='./build*' -cf - . | tar -C "$clone" -xf -
fi
cmake -S "$clone" -B "$clone/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$clone/build" -j"$(nproc)" --target vm vmlist console_driver entry_tests archiver_tests >/dev/null
TMPDIR=$temp ctest --test-dir "$clone/build" -R '^tmux\.|^Vm\.|^ArcManagerReal\.|^RealCommands\.' --no-tests=error -j"$(nproc)" --output-on-failure
