#!/usr/bin/env bash
# Makes the listing corpus with the real archivers, into the folder given:
# the same tree of files (subdirectories, an empty file, names of 60 and more
# characters, old and recent stamps) stored by each archiver in each of the
# forms it writes today.
set -euo pipefail
out=$(cd "$1" && pwd)
export LC_ALL=C
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

long_name=$(printf 'a-file-name-of-more-than-sixty-characters-%s' 0123456789012345678).txt
mkdir -p sub/deeper
for i in $(seq 1 40); do echo "Hello from the corpus."; done > readme.txt
: > empty.txt
seq 1 2000 > sub/numbers.txt
head -c 3000 /dev/zero | tr '\0' x > "sub/$long_name"
echo deep > sub/deeper/last.txt
# lha shows the hour and minute only for stamps of the last six months, and
# the year only for older ones: the tree has both.  Even seconds, because a
# DOS stamp keeps two-second steps.
now=$(date +%s)
recent=$(( now / 86400 * 86400 - 20 * 86400 + 23 * 3600 + 59 * 60 + 58 ))
touch -d '1993-06-05 14:07:10' readme.txt
touch -d '2005-01-02 03:04:06' empty.txt
touch -d "@$recent" sub/numbers.txt "sub/$long_name" sub/deeper/last.txt sub/deeper sub
files=(readme.txt empty.txt sub/numbers.txt "sub/$long_name" sub/deeper/last.txt)

zip -q -X -r "$out/zip.zip" "${files[@]}" sub
zip -q -r - "${files[@]}" | cat > "$out/zip-to-pipe.zip"
cat sub/numbers.txt | zip -q "$out/zip-from-stdin.zip" -
cat sub/numbers.txt | zip -q - - | cat > "$out/zip-from-stdin-to-pipe.zip"
jar cf "$out/jar.jar" "${files[@]}"
arj a "$out/arj.arj" "${files[@]}" >/dev/null
# -a1 stores the directories too, as entries of their own.
arj a -a1 -r "$out/arj-with-directories.arj" readme.txt empty.txt sub >/dev/null
arc a "$out/arc.arc" readme.txt empty.txt sub/numbers.txt >/dev/null
# jlha by its own name: /usr/bin/lha may be lhasa's, which only reads.
jlha a0q "$out/lha-0.lzh" "${files[@]}"
jlha a1q "$out/lha-1.lzh" "${files[@]}"
jlha a2q "$out/lha-2.lzh" readme.txt empty.txt sub
cp sub/deeper/last.txt last.txt
jlha a1q "$out/lha-1-same-names.lzh" last.txt sub/deeper/last.txt
