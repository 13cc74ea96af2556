#!/usr/bin/env bash
# Writes the seed inputs of the fuzz targets into DIR/<target>/, from the
# test fixtures, the shipped definitions and, where the archivers are
# installed, the listing corpus.
#   bash fuzz/make-seeds.sh DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
mkdir -p "$out"/{walk,definitions,regex,command,typed}

# walk: every archive of the fixtures, the demo and the corpus, and a zoo
# and a hyp archive as the walk tests build them.
find "$root/tests/fixtures" "$root/demo" -type f ! -name '*.list' ! -name '*.sh' ! -name '*.json' ! -name '*.expected' \
  ! -name '*.slt' ! -name '*.names' ! -name '*.py' ! -name '*.md' ! -name '*.iso' -exec cp {} "$out/walk/" \;
# ISO images from their first volume descriptor on (the target puts the
# 32 KiB before it back).
# head then tail: a head that stops reading early would end tail by SIGPIPE, which pipefail counts.
for f in "$root"/tests/fixtures/modern/*.iso; do head -c 49152 "$f" | tail -c 16384 > "$out/walk/descriptors-$(basename "$f")"; done
if bash "$root/tests/corpus/make-corpus.sh" "$out/walk" >/dev/null 2>&1; then :; fi
{ printf 'ZOO 2.10 Archive.\x1a'; head -c 24 /dev/zero
  printf '\xdc\xa7\xc4\xfd\x01\x02'; head -c 8 /dev/zero; printf '\xa5\x1a\xe7\x70\x00\x00'
  printf '\x05\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00'; head -c 7 /dev/zero
  printf 'a.txt\x00'; head -c 27 /dev/zero; printf 'hello'; } > "$out/walk/seed.zoo"
# A zoo entry with a long name and a folder, and PMarc's -pms- header before a member.
{ printf 'ZOO 2.10 Archive.\x1a'; head -c 24 /dev/zero
  printf '\xdc\xa7\xc4\xfd\x02\x02'; head -c 8 /dev/zero; printf '\xa5\x1a\xe7\x70\x00\x00'
  printf '\x05\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00'; head -c 7 /dev/zero
  printf 'a.txt\x00'; head -c 7 /dev/zero; printf '\x0c\x00\x00\x00\x00\x06\x04Long.\x00a/b\x00'; head -c 3 /dev/zero
  printf 'hello'; } > "$out/walk/seed-folders.zoo"
{ printf '\x17\x00-pms-\x03\x00\x00\x00\xff\xff\xff\x50\x00\x00\x00\x00\x20\x00\x01M\x00\x00abc'
  printf '\x19\x00-lh0-\x03\x00\x00\x00\x03\x00\x00\x00\x00\x00\x00\x00\x20\x00\x03abc\x00\x00xyz\x00'; } > "$out/walk/seed-pms.lzh"
{ printf '\x1aST\x00\x05\x00\x00\x00\x05\x00\x00\x00\xe7\x70\xa5\x1a'; head -c 5 /dev/zero
  printf '\x05a.txthello'; } > "$out/walk/seed.hyp"
# Archives behind a stub: a small DOS program before an lzh and an arj, a
# script before a zip.
for f in lzh/level1.lzh arj/files.arj; do
  { printf 'MZ\x00\x02\x01\x00'; head -c 506 /dev/zero; cat "$root/tests/fixtures/$f"; } > "$out/walk/stub-${f#*/}"
done
{ printf '#!/bin/sh\nexit 0\n'; cat "$root/tests/fixtures/zip/files.zip"; } > "$out/walk/stub-files.zip"

# The byte-built lzh headers of the tests, when a test build has made their writer.
for writer in "$root"/build/tests/write_lzh_fixtures "$root"/build-asan/tests/write_lzh_fixtures; do
  if [ -x "$writer" ]; then "$writer" "$out/walk"; break; fi
done

# definitions: the shipped file, and small ones in other shapes.
cp "$root/archivers.def" "$out/definitions/archivers.def"
printf 'ARCHIVER x\r\nExtensions zip arj\r\nOS2 extract x %%a %%f ; note\r\nend\r\n\x1atrailing' > "$out/definitions/dos-style"
printf 'archiver y\nextension lzh\nos2 delete "y" %%a %%f\ndos add z\n' > "$out/definitions/no-end"

# regex: pattern, text and replacement, separated by zero bytes.
printf 'ab*c\0xabbbc ac\0[&]' > "$out/regex/closure"
printf '^[a-c]+$\0abc\ncab\0-' > "$out/regex/anchors"
printf '%%f\0unzip %%a %%F\0name' > "$out/regex/placeholder"
printf '[^\\x41-Z].?\0ABCdef\0' > "$out/regex/class"

# command: template, archive path and entry name, separated by zero bytes.
n=0
grep -E '^os2 ' "$root/archivers.def" | sed -E 's/^os2 [a-z]+ //' | while IFS= read -r t; do
  n=$((n + 1))
  printf '%s\0/home/u/old archives/x.zip\0sub/it'"'"'s; $(rm -rf ~) `x` "q".txt' "$t" > "$out/command/template-$n"
done
printf 'unzip "%%a" '"'"'%%f'"'"' >"%%a.log"\0a"b\0c'"'"'d' > "$out/command/quoted"
printf 'x $(echo %%f) %%a\0p\0n' > "$out/command/refused"

# typed: a line typed at the Add prompt, an archiver's test output and the
# entry names, separated by zero bytes.
printf '%s\0%s\0%s' "src/*.c 'a b' \"it's\" \\[x\\] -lead" \
  $'big.txt   bad CRC 69b20603  (should be 6cfaef7d)\nAt least one error was detected in /archive.' \
  $'big.txt\nsmall.txt\nsub/big.txt' > "$out/typed/unzip"
printf '%s\0%s\0%s' "'open \"x\\\"y\" *" $'Testing sub/a.txt   CRC error!\nTesting a.txt   OK\nbig.txt... Checksum failed!' \
  $'a.txt\nsub/a.txt\nbig.txt' > "$out/typed/arj"
