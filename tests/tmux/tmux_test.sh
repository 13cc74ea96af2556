#!/usr/bin/env bash
# The programs on a real terminal: tmux runs them, send-keys types and
# capture-pane reads the screen.  Usage: tmux_test.sh BUILD_DIR SOURCE_DIR TEST
set -uo pipefail
build=$1 source=$2 test=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
# A short folder of its own, whatever TMPDIR is, so that the paths the
# screens show do not grow with the temporary folder's.
work=$(mktemp -d /tmp/vm-tmux.XXXXXX)
# The records of vm's private folders stay with the test.
export XDG_CACHE_HOME="$work/cache"
socket="vmtest-$$-$test"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- screen ---"; screen; exit 1; }
screen() { tmux -L "$socket" capture-pane -p -t vm 2>/dev/null; }
colours() { tmux -L "$socket" capture-pane -p -e -t vm 2>/dev/null; }
keys() { tmux -L "$socket" send-keys -t vm "$@"; }
# How long a wait goes on before the test fails, in seconds: long enough for
# the sanitizer build on a small, loaded machine, while a passing test waits
# only as long as vm takes.
patience=30
# Runs the command until it succeeds, for `patience` seconds at most.
waiting() {
  local until=$((SECONDS + patience))
  until "$@"; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.05
  done
}
shows() { screen | grep -qF -- "$1"; }
hides() { ! shows "$1"; }
# Waits until the screen holds the text (a fixed string), or no longer does.
wait_for() { waiting shows "$1" || fail "the screen never showed: $1"; }
wait_gone() { waiting hides "$1" || fail "the screen still shows: $1"; }
wait_file() { waiting test -e "$1" || fail "no file $1"; }
# Starts a shell (or the given command) in an 80 x 25 terminal, or another size.
start() {
  local cols=${COLS:-80} rows=${ROWS:-25}
  printf 'set -g default-terminal xterm-256color\nset -g status off\nset -g escape-time 0\n' > "$work/tmux.conf"
  tmux -L "$socket" -f "$work/tmux.conf" new-session -d -s vm -x "$cols" -y "$rows" "$@"
}

# A vm of its own with a configuration whose viewer records what it shows.
mkdir -p "$work/bin" "$work/view" "$work/cwd"
chmod 700 "$work/view"
cp "$build/vm" "$work/bin/vm"
# It adds the path and the text to the record in one step: once the record
# is there, the viewer is done with it.
cat > "$work/bin/viewer" <<VIEWER
#!/bin/sh
{ cat "$work/viewed" 2>/dev/null; printf '%s\n' "\$1"; cat "\$1"; } > "$work/viewing"
mv "$work/viewing" "$work/viewed"
VIEWER
chmod +x "$work/bin/viewer"
printf '%s\n%s\n%s\n' "$source/archivers.def" "$work/view" "$work/bin/viewer" > "$work/bin/vm.cfg"
shell_prompt='PS1="$ " exec sh'

case $test in
screen)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  screen > "$work/screen"
  grep -qF " Velmora/2 v0.1 (c) 2026 vm developers" "$work/screen" || fail "title"
  grep -qF "ZIP: ${work}/cwd/files.zip" "$work/screen" || grep -qF "ZIP: ${work}" "$work/screen" || fail "archive in the title"
  grep -qxF "╔══════════════════════════════════════════════════════════════════════════════╗" "$work/screen" || fail "top frame"
  grep -qxF "║ Original   Packed Ratio   Date   Time   Name                                 ║" "$work/screen" || fail "header"
  grep -qxF "║     1160       42   3%  05-06-93 14:07  readme.txt                           ║" "$work/screen" || fail "first entry"
  grep -qxF "╟──────────────────────────────────────────────────────────────────────────────╢" "$work/screen" || fail "separator"
  grep -qxF "║    13058     4267  21%                  7 files                              ║" "$work/screen" || fail "totals"
  grep -qF "1Help   2Tree   3View   4       5Unpack 6UnpAll 7Find   8Delete 9Names  10Quit" "$work/screen" || fail "key bar"
  # Colours: the selection bar black on cyan, the list light cyan on blue,
  # the key numbers grey on black.
  colours > "$work/colours"
  sed -n 4p "$work/colours" | grep -qF $'\e[30m\e[46m     1160' || fail "bar colours"
  sed -n 2p "$work/colours" | grep -qF $'\e[96m\e[44m╔' || fail "frame colours"
  sed -n 4p "$work/colours" | grep -qF $'\e[96m\e[44m║' || fail "list colours after the bar"
  sed -n 25p "$work/colours" | grep -qF $'\e[37m\e[40m1' || fail "key number colours"
  ;;
hostile)
  # Names that would drive the terminal: they show as glyphs, and the screen
  # and the window title stay as vm drew them.
  mkdir "$work/names"
  (cd "$work/names" &&
   : > $'title\e]2;pwned\a.txt' && : > $'clear\e[2J\e[H.txt' && : > $'ctl\x01\x08\x7f.txt' &&
   zip -q "$work/cwd/hostile.zip" -- *)
  start sh -c "cd '$work/cwd' && '$work/bin/vm' hostile.zip; sleep 30"
  wait_for "3 files"
  screen > "$work/screen"
  grep -qF "clear←[2J←[H.txt" "$work/screen" || fail "escape sequence as glyphs"
  grep -qF "title←]2;pwned•.txt" "$work/screen" || fail "title sequence as glyphs"
  grep -qF "ctl☺◘⌂.txt" "$work/screen" || fail "control bytes as glyphs"
  grep -qF "Original   Packed Ratio" "$work/screen" || fail "the screen was cleared"
  [ "$(tmux -L "$socket" display -p -t vm '#{pane_title}')" != pwned ] || fail "the window title was set"
  ;;
hostile-output)
  # Names and an archive path that would drive the terminal, through the
  # commands whose archivers print them (arj x "Extracting NAME", arj d
  # "Deleting NAME", jlha dq "delete NAME"): the window title, tmux's
  # clipboard and vm's screen stay as they were.
  mkdir "$work/names"
  arj_name=$'a\e]2;pwned\a.arj'
  (cd "$work/names" &&
   printf 'x\n' > $'clip\e]52;c;cHduZWQ=\a.txt' && printf 'x\n' > $'title\e]2;pwned\a.txt' &&
   printf 'x\n' > $'cls\e[2J\e[31m.txt' && printf 'x\n' > $'bell\a.txt' &&
   arj a -y "$work/cwd/$arj_name" -- * >/dev/null && jlha aq "$work/cwd/n.lzh" * >/dev/null) || fail "fixtures"
  untouched() {
    [ "$(tmux -L "$socket" display -p -t vm '#{pane_title}')" != pwned ] || fail "$1: the window title was set"
    [ -z "$(tmux -L "$socket" show-buffer 2>/dev/null)" ] || fail "$1: the clipboard holds $(tmux -L "$socket" show-buffer)"
    screen | grep -qF "Original   Packed Ratio" || fail "$1: the screen was cleared"
  }
  for archive in "$arj_name" n.lzh; do
    socket="vmtest-$$-$test-${archive: -3}"
    start sh -c "cd '$work/cwd' && '$work/bin/vm' '$archive'; sleep 30"
    tmux -L "$socket" set -g set-clipboard on
    wait_for "4 files"
    rm -f "$work/viewed"
    keys Enter                       # View of the first
    wait_file "$work/viewed"
    wait_for "5Unpack"
    untouched "View from $archive"
    keys Down; sleep 0.2; keys F4    # Unpack of the second
    wait_for "Unpacked"
    untouched "Unpack from $archive"
    keys F8                          # Delete of the second
    wait_for "Y delete"; keys y
    wait_for "3 files"
    untouched "Delete from $archive"
    tmux -L "$socket" kill-server 2>/dev/null
    rm -f "$work/cwd/"*.txt
  done
  ;;
forged-folder)
  # A private folder that an archive brought, mark and all, survives the
  # start of vm (which sweeps the current directory), and vm's own goes.
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  mkdir -p "$work/cwd/.vm-3999999-abcdef/work"
  printf 'vm 3999999\n' > "$work/cwd/.vm-3999999-abcdef/vm-private-folder"
  printf 'the report\n' > "$work/cwd/.vm-3999999-abcdef/work/important-report.txt"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; echo AFTER-VM; sleep 30"
  wait_for "5Unpack"
  keys F10
  wait_for "AFTER-VM"
  [ "$(cat "$work/cwd/.vm-3999999-abcdef/work/important-report.txt" 2>/dev/null)" = "the report" ] ||
    fail "the forged folder was removed"
  ;;
esc-single)
  # Esc ends a command of one entry that hangs, as it ends one of many: View,
  # Unpack and Delete each show the progress line, and Esc cancels.
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  cp "$work/cwd/files.zip" "$work/original.zip"
  printf '#!/bin/sh\necho $$ > "%s/hanging"\nexec sleep 30\n' "$work" > "$work/hangs"
  chmod +x "$work/hangs"
  printf 'archiver hangs\nextension zip\nos2 extract %s %%a %%p\nos2 delete %s %%a %%p\nend\n' \
    "$work/hangs" "$work/hangs" > "$work/hangs.def"
  printf '%s\n%s\n%s\n' "$work/hangs.def" "$work/view" "$work/bin/viewer" > "$work/bin/vm.cfg"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  for key in Enter F4 F8; do
    rm -f "$work/hanging"
    keys "$key"
    [ "$key" = F8 ] && { wait_for "Delete \`"; keys y; }
    wait_file "$work/hanging"
    wait_for "Esc cancels"
    keys Escape
    wait_for "was cancelled"
    # A zombie that no one reaps counts as gone.
    state=$(sed 's/.*) //' "/proc/$(cat "$work/hanging")/stat" 2>/dev/null | cut -c1)
    [ -z "$state" ] || [ "$state" = Z ] || fail "$key: the archiver still runs"
    screen | grep -qF "7 files" || fail "$key: the list is not back"
  done
  cmp -s "$work/cwd/files.zip" "$work/original.zip" || fail "the archive changed"
  [ "$(ls -A "$work/cwd")" = files.zip ] && [ -z "$(ls -A "$work/view")" ] || fail "left: $(ls -A "$work/cwd" "$work/view")"
  ;;
keys)
  start "$build/tests/console_driver" "$work/keys"
  wait_for "ready"
  screen | head -1 | grep -qF "╔═╗╚╝║╟─╢ ☺←⌂α" || fail "code page 437 glyphs"
  colours | sed -n 2p | grep -qF $'\e[30m\e[46mbar' || fail "driver colours"
  # Each key once the one before it was read: an Esc with more bytes at its
  # heels would be taken for the start of a key sequence.
  logged() { [ "$(wc -l < "$work/keys")" -gt "$1" ]; }
  for k in F1 F3 F10 Home Up PPage Left Right End Down NPage IC DC Enter Escape Tab BSpace a Z S-F7 C-f C-b C-F3 C-F8; do
    read_so_far=$(wc -l < "$work/keys")
    keys "$k"
    waiting logged "$read_so_far" || fail "$k was never read"
  done
  keys q
  waiting grep -qx 113 "$work/keys"
  expected="0 59 0 61 0 68 0 71 0 72 0 73 0 75 0 77 0 79 0 80 0 81 0 82 0 83 13 27 9 8 97 90 0 90 6 2 0 96 0 101 113"
  got=$(tr '\n' ' ' < "$work/keys" | sed 's/ $//')
  [ "$got" = "$expected" ] || fail "keys: got '$got', expected '$expected'"
  ;;
folders)
  # Folders of a real zip and of a real lzh (jlha stores directory entries),
  # find across a UTF-8 name, and a mark.
  mkdir -p "$work/tree/src/sub" "$work/tree/docs"
  echo a > "$work/tree/src/a.c"; echo b > "$work/tree/src/sub/b.h"; echo r > "$work/tree/readme.txt"
  echo x > "$work/tree/docs/Ärger.txt"
  (cd "$work/tree" && zip -qr "$work/cwd/tree.zip" readme.txt src docs &&
   jlha a "$work/cwd/tree.lzh" readme.txt src docs >/dev/null 2>&1)
  for archive in tree.zip tree.lzh; do
    # A server of its own for each: a new one on a socket just killed may not start.
    tmux -L "$socket" kill-server 2>/dev/null
    socket="vmtest-$$-$test-${archive##*.}"
    start sh -c "cd '$work/cwd' && '$work/bin/vm' $archive; sleep 30"
    wait_for "5Unpack"
    screen | sed -n 5p | grep -qF "  src/  " || fail "$archive: the flat list first"
    keys F2
    wait_for "3 entries  src/"
    screen | grep -qF "1 entry  docs/" || fail "$archive: the docs folder row"
    screen | grep -qF "╚ / ═" || fail "$archive: the top folder's path"
    screen | sed -n 23p | grep -qF "7 entries of 7" || fail "$archive: the folder's totals"
    keys Home; sleep 0.1; keys Enter
    wait_for "╚ /src/ ═"
    screen | sed -n 4p | grep -qxF "║                                         ..                                   ║" || fail "$archive: the .. row"
    screen | sed -n 5p | grep -qF "1 entry  sub/" || fail "$archive: the subfolder first"
    screen | sed -n 6p | grep -qF "  a.c  " || fail "$archive: then the file"
    keys BSpace
    wait_for "╚ / ═"
    colours | sed -n 4p | grep -qF $'\e[30m\e[46m' || fail "$archive: the bar on the folder left"
    keys IC
    wait_for "4 marked"  # src/ itself and the three below it
    colours | sed -n 4p | grep -qF $'\e[93m' || fail "$archive: the marked row in its colour"
    screen | sed -n 4p | grep -qF " *src/" || fail "$archive: the mark character"
    keys F2
    wait_gone "entries of"
    if [ "$archive" = tree.zip ]; then
      keys F7; keys -l "ärg"
      wait_for "Find: ärg"
      colours | grep -F $'\e[30m\e[46m' | grep -qF "docs/Ärger.txt" || fail "find across a UTF-8 name"
      keys Escape
      wait_for "5Unpack"
    fi
  done
  ;;
sort)
  # Ctrl+F3 and Ctrl+F6 on a real zip: the rows in the order, the bottom
  # frame line naming it, the bar on its entry.
  mkdir "$work/files"
  head -c 300 /dev/zero > "$work/files/b.txt"; head -c 100 /dev/zero > "$work/files/a.txt"
  head -c 200 /dev/zero > "$work/files/c.txt"
  (cd "$work/files" && zip -q0 "$work/cwd/s.zip" b.txt a.txt c.txt) || fail "fixture"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' s.zip; sleep 30"
  wait_for "5Unpack"
  names() { screen | sed -n 4,6p | sed -E 's/.* ([abc]\.txt) .*/\1/' | tr '\n' ' '; }
  [ "$(names)" = "b.txt a.txt c.txt " ] || fail "archive order first: $(names)"
  keys Down
  keys C-F3
  wait_for " by name "
  [ "$(names)" = "a.txt b.txt c.txt " ] || fail "by name: $(names)"
  colours | sed -n 4p | grep -qF $'\e[30m\e[46m' || fail "the bar stays on a.txt"
  keys C-F3
  wait_for " by name, reversed "
  [ "$(names)" = "c.txt b.txt a.txt " ] || fail "by name reversed: $(names)"
  keys C-F6
  wait_for " by size "
  [ "$(names)" = "a.txt c.txt b.txt " ] || fail "by size: $(names)"
  keys C-F7
  wait_gone " by size "
  [ "$(names)" = "b.txt a.txt c.txt " ] || fail "archive order again: $(names)"
  ;;
view)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  keys End; sleep 0.2; keys Enter
  wait_file "$work/viewed"
  wait_for "5Unpack"
  case "$(head -1 "$work/viewed")" in
  "$work"/view/.vm-[0-9]*-??????/work/sub/numbers.txt) ;;
  *) fail "viewed $(head -1 "$work/viewed")" ;;
  esac
  [ "$(sed -n 2p "$work/viewed")" = "1" ] && [ "$(tail -1 "$work/viewed")" = "2000" ] || fail "content shown"
  # vm is back once the view directory is empty and the bar is drawn again.
  view_emptied() { [ -z "$(ls -A "$work/view")" ]; }
  waiting view_emptied || fail "the view directory keeps $(ls -A "$work/view")"
  [ -z "$(ls -A "$work/cwd" | grep -v files.zip)" ] || fail "something landed in the current directory"
  bar_on_viewed() { colours | grep -F $'\e[30m\e[46m' | grep -qF "sub/numbers.txt"; }
  waiting bar_on_viewed || fail "the bar stays on the entry viewed"
  ;;
encrypted)
  # Made here, with the password given only to the archivers of the set-up.
  secret="tmux-Secret-$$"
  # ZipCrypto checks a password by one byte: the archive is made again until
  # unzip turns each wrong password typed below away at that check (status
  # 82), so that none of them passes it by chance and reads as damage.
  rejects_wrong() {
    for p in wrong bad1 bad2 bad3; do
      unzip -qq -t -P "$p" "$work/enc.zip" a.txt b.txt >/dev/null 2>&1; [ $? = 82 ] || return 1
    done
  }
  for _ in 1 2 3 4 5 6 7 8; do
    rm -f "$work/enc.zip"
    (cd "$work" && printf 'one\n' > a.txt && printf 'two\n' > b.txt && printf 'open\n' > c.txt &&
      zip -q -P "$secret" enc.zip a.txt b.txt && zip -q enc.zip c.txt && rm a.txt b.txt c.txt) || fail "making enc.zip"
    rejects_wrong && break
  done
  rejects_wrong || fail "no enc.zip that turns the wrong passwords away"
  cp "$work/enc.zip" "$work/cwd/enc.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' enc.zip; sleep 30"
  wait_for "3 files, 2 encrypted"
  screen | grep -qE '^║ .*# a\.txt' && screen | grep -qE '^║ .*# b\.txt' || fail "the mark on the encrypted rows"
  screen | grep -qE '^║ .*  c\.txt' || fail "a plain row without the mark"
  # Esc at the prompt: nothing run, nothing viewed.
  keys Enter
  wait_for "Password: _"
  keys Escape
  wait_for "no password was given; nothing was run"
  [ ! -e "$work/viewed" ] || fail "viewed without a password"
  # A wrong one, then the right one: what is typed shows as stars.
  keys Enter
  wait_for "Password: _"
  keys -l "wrong"
  wait_for "Password: *****_"
  keys Enter
  wait_for "wrong password, try 2 of 3"
  keys -l "${secret}x"; keys BSpace
  wait_for "Password: $(printf '%*s' ${#secret} '' | tr ' ' '*')_"
  screen | grep -qF "$secret" && fail "the password on the screen"
  keys Enter
  wait_file "$work/viewed"
  wait_for "5Unpack"
  [ "$(tail -1 "$work/viewed")" = "one" ] || fail "a.txt shown"
  # The next entry takes the password held, without a question.
  keys Down Enter
  for _ in $(seq 1 100); do [ "$(tail -1 "$work/viewed")" = "two" ] && break; sleep 0.05; done
  [ "$(tail -1 "$work/viewed")" = "two" ] || fail "b.txt shown with the password held"
  # F11 forgets it: three wrong ones end the command with nothing unpacked.
  wait_for "5Unpack"
  keys F11
  wait_for "The password is forgotten"
  keys F5
  for try in 1 2 3; do
    wait_for "Password: _"
    keys -l "bad$try"; keys Enter
    [ $try = 3 ] || wait_for "try $((try + 1)) of 3"
  done
  wait_for "wrong password, 3 times"
  [ ! -e "$work/cwd/b.txt" ] || fail "unpacked after three wrong passwords"
  grep -rqF "$secret" "$work/cwd" "$work/view" && fail "a file holds the password"
  ;;
encrypted-headers)
  # A 7z whose directory is encrypted too, made here with the password on
  # 7zz's standard input.
  secret="tmux-Hidden-$$"
  (cd "$work" && printf 'one\n' > a.txt && printf 'two\n' > b.txt &&
    printf '%s\n' "$secret" | 7zz a -bso0 -p -mhe=on cwd/he.7z a.txt b.txt && rm a.txt b.txt) || fail "making he.7z"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' he.7z; sleep 30"
  # Asked before anything is listed; Esc leaves the list empty.
  wait_for "Password: _"
  keys Escape
  wait_for "List: no password was given; nothing was run"
  wait_for "headers encrypted (Enter)"
  # Enter asks again: a wrong one, then the right one, shown as stars.
  keys Enter
  wait_for "Password: _"
  keys -l "wrong"; keys Enter
  wait_for "wrong password; Enter: try again  Esc: give up"
  keys -l "$secret"
  wait_for "Password: $(printf '%*s' ${#secret} '' | tr ' ' '*')_"
  screen | grep -qF "$secret" && fail "the password on the screen"
  keys Enter
  wait_for "2 files, 2 encrypted"
  screen | grep -qE '^║ .*# a\.txt' && screen | grep -qE '^║ .*# b\.txt' || fail "the entries listed, marked"
  # View takes the password held, without a question.
  keys Down Enter
  wait_file "$work/viewed"
  [ "$(tail -1 "$work/viewed")" = "two" ] || fail "b.txt shown"
  wait_for "5Unpack"
  hides "Password:" || fail "asked again"
  keys F8
  wait_for "Delete: the archive's directory is encrypted"
  grep -rqF "$secret" "$work/cwd" "$work/view" && fail "a file holds the password"
  ;;
unpack)
  cp "$source/tests/fixtures/zip/many.zip" "$work/cwd/many.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' many.zip; sleep 30"
  wait_for "30 files"
  for _ in $(seq 1 19); do keys Down; done
  sleep 0.2
  keys F4
  wait_file "$work/cwd/file20.txt"
  wait_for "30 files"
  [ "$(cat "$work/cwd/file20.txt")" = "file 20" ] || fail "content of the unpacked file"
  [ "$(ls "$work/cwd" | wc -l)" = 2 ] || fail "more than the one file arrived: $(ls "$work/cwd")"
  ;;
delete)
  cp "$source/tests/fixtures/zip/ten.zip" "$work/cwd/ten.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' ten.zip; sleep 30"
  wait_for "10 files"
  keys Down Down; sleep 0.2; keys F8
  # Every Delete asks first, naming what goes: N keeps it, Y deletes.
  wait_for 'Delete `file03.txt`? Y delete, N keep all'
  keys n
  wait_for "Nothing was deleted"
  screen | grep -qF "10 files" || fail "N deleted something"
  keys F8
  wait_for 'Delete `file03.txt`?'
  keys y
  wait_for "9 files"
  wait_for 'Deleted `file03.txt`'

  ! screen | grep -qE '^║.*file03\.txt' || fail "the deleted entry is still listed"
  [ "$(screen | grep -cE '^║ +8 +8 100%')" = 9 ] || fail "nine entries listed"
  colours | grep -F $'\e[30m\e[46m' | grep -qF "file04.txt" || fail "the bar is on the entry after the deleted one"
  [ "$("$build/vmlist" "$work/cwd/ten.zip" | tail -1)" = "72,72,100%, , ,9 files" ] || fail "the archive itself"
  ;;
dash-names)
  # Names that a viewer would read as options reach it as ./NAME (after "--", which ends vm's own).
  printf '%s\n%s\n%s\n' "$source/archivers.def" "$work/view" "less" > "$work/bin/vm.cfg"
  printf 'the text of the dash file\n' > "$work/cwd/-n.txt"
  printf 'the text of the plus file\n' > "$work/cwd/+x"
  for name in -n.txt +x; do
    # A server of its own for each name: a new one on a socket just given up may not start.
    socket="vmtest-$$-$test-${name:0:1}"
    start sh -c "cd '$work/cwd' && LESS= '$work/bin/vm' -- '$name'; sleep 30"
    case $name in -*) text="the text of the dash file" ;; *) text="the text of the plus file" ;; esac
    wait_for "$text"
    tmux -L "$socket" kill-server 2>/dev/null
  done
  ;;
nested)
  # An lzh inside a zip opens over the same screen; Backspace and Esc go back.
  mkdir -p "$work/make"
  (cd "$work/make" && printf 'inner text\n' > inner.txt && jlha aq inner.lzh inner.txt >/dev/null &&
   printf 'readme\n' > readme.txt && zip -q "$work/cwd/outer.zip" readme.txt inner.lzh) || fail "fixtures"
  start sh -c "cd '$work/cwd'; $shell_prompt"
  wait_for "$"
  keys "'$work/bin/vm' outer.zip; echo AFTER-VM" Enter
  wait_for "ZIP: "
  keys Down; sleep 0.2; keys Enter
  wait_for "LZH: "
  screen | grep -qF "outer.zip › inner.lzh" || fail "the path in the title"
  [ -n "$(ls -A "$work/view")" ] || fail "no private folder while the inner list is open"
  keys BSpace
  wait_for "ZIP: "
  colours | sed -n 5p | grep -qF $'\e[30m\e[46m' || fail "the bar is back where it was"
  [ -z "$(ls -A "$work/view")" ] || fail "the view directory keeps $(ls -A "$work/view")"
  keys Enter
  wait_for "LZH: "
  keys Escape
  wait_for "ZIP: "
  keys Escape
  wait_for "AFTER-VM"
  # A SIGTERM while the inner list waits for a key: its folder goes, and vm
  # ends by the signal.
  keys "clear; '$work/bin/vm' outer.zip; echo \"AFTER-VM \$?\"" Enter
  wait_for "ZIP: "
  keys Down; sleep 0.2; keys Enter
  wait_for "LZH: "
  pkill -TERM -f "$work/bin/vm outer.zip" || fail "no vm to signal"
  wait_for "AFTER-VM 143"
  [ -z "$(ls -A "$work/view")" ] || fail "SIGTERM in the inner list left $(ls -A "$work/view")"
  ;;
streams)
  # A tar.gz on a real terminal: "-" where a member has no packed size, View
  # through GNU tar, and F8 says in words why there is no Delete.
  cp "$source/tests/fixtures/stream/gnu.tar.gz" "$work/cwd/gnu.tar.gz"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' gnu.tar.gz; sleep 30"
  wait_for "5Unpack"
  screen | grep -qF "TAR.GZ: " || fail "the kind in the title"
  screen | grep -qxF "║      640        -   -   06-05-24 07:08  readme.txt                           ║" || fail "first entry"
  screen | grep -qF "║  1050330     1215   0%                  14 files" || fail "totals"
  keys Enter
  wait_file "$work/viewed"
  [ "$(tail -1 "$work/viewed")" = "Hello from the stream fixtures." ] || fail "the entry shown"
  wait_for "5Unpack"
  keys F8
  wait_for "Delete is not offered for tar.gz archives: no archiver"
  cmp -s "$source/tests/fixtures/stream/gnu.tar.gz" "$work/cwd/gnu.tar.gz" || fail "the archive changed"
  ;;
modern-kinds)
  # A 7z, a rar, a cab and an ISO image on a real terminal: the kind in the
  # title, View of an entry through its archiver, and F5 of the same entry,
  # which lands whole and as it was shown.
  while IFS='|' read -r file title count key name; do
    rm -rf "$work/cwd" "$work/viewed"; mkdir "$work/cwd"
    cp "$source/tests/fixtures/$file" "$work/cwd/"
    archive=$(basename "$file")
    size=$("$build/vmlist" "$work/cwd/$archive" | grep -F ",$name" | head -1 | cut -d, -f1)
    socket="vmtest-$$-$test-${archive##*.}"
    start sh -c "cd '$work/cwd' && '$work/bin/vm' '$archive'; sleep 30"
    wait_for "$count"
    # The title cuts a long path in its middle.
    screen | head -1 | grep -F "$title" | grep -qF "$archive" || fail "$archive: the kind in the title"
    [ -n "$key" ] && { keys "$key"; sleep 0.2; }
    keys Enter
    wait_file "$work/viewed"
    wait_for "5Unpack"
    keys F5
    landed=$work/cwd/${name##*/}
    wait_file "$landed"
    wait_for "$count"
    [ "$(stat -c %s "$landed")" = "$size" ] || fail "$archive: $name landed with $(stat -c %s "$landed") bytes, not $size"
    tail -n +2 "$work/viewed" | cmp -s - "$landed" || fail "$archive: the entry shown is not the one unpacked"
    [ "$(ls "$work/cwd" | wc -l)" = 2 ] || fail "$archive: more landed: $(ls "$work/cwd")"
    tmux -L "$socket" kill-server 2>/dev/null
  done <<'KINDS'
modern/solid.7z|7Z: |20 files|End|readme.txt
rar/rar4-compressed-dirs.rar|RAR: |6 files||тест.txt
modern/files.cab|CAB: |4 files|End|docs/Grüße — ünïcödé.txt
modern/xorriso.iso|ISO: |19 files|End|readme.txt
KINDS
  ;;
self-extracting)
  # A zip behind a stub of a program, as vm and vmlist see it.
  head -c 3000 /dev/zero | tr '\0' 'x' | sed '1s/^xx/MZ/' > "$work/stub"
  (cd "$work/cwd" && printf 'hello\n' > a.txt && zip -q a.zip a.txt && cat "$work/stub" a.zip > sfx.exe && rm a.zip a.txt)
  "$build/vmlist" "$work/cwd/sfx.exe" | head -1 | grep -qxF "zip, self-extracting: $work/cwd/sfx.exe" || fail "vmlist"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' sfx.exe; sleep 30"
  wait_for "ZIP, SELF-EXTRACTING: "
  keys Enter
  wait_file "$work/viewed"
  [ "$(tail -1 "$work/viewed")" = "hello" ] || fail "the entry shown"
  ;;
quit-esc|quit-f10)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  key=Escape
  [ "$test" = quit-f10 ] && key=F10
  start sh -c "cd '$work/cwd'; $shell_prompt"
  wait_for "$"
  keys "echo BEFORE-VM; '$work/bin/vm' files.zip; echo AFTER-VM" Enter
  wait_for "5Unpack"
  keys "$key"
  wait_for "AFTER-VM"
  screen | grep -qF "BEFORE-VM" || fail "$key: the earlier screen is not back"
  ! screen | grep -qF "Velmora" || fail "$key: the browser is still shown"
  ;;
signal)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd'; $shell_prompt"
  wait_for "$"
  keys "echo BEFORE-VM; '$work/bin/vm' files.zip; echo AFTER-VM" Enter
  wait_for "5Unpack"
  pkill -TERM -f "$work/bin/vm files.zip"
  wait_for "AFTER-VM"
  screen | grep -qF "BEFORE-VM" || fail "the earlier screen is not back after SIGTERM"
  keys "clear; echo BEFORE-AGAIN; '$work/bin/vm' files.zip" Enter
  wait_for "5Unpack"
  keys C-c
  wait_gone "5Unpack"
  screen | grep -qF "BEFORE-AGAIN" || fail "the earlier screen is not back after Ctrl-C"
  ;;
hangup)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && exec '$work/bin/vm' files.zip"
  wait_for "5Unpack"
  tmux -L "$socket" kill-server
  vm_gone() { ! pgrep -f "$work/bin/vm files.zip" >/dev/null; }
  waiting vm_gone && exit 0
  echo "FAIL: vm is still running after its terminal went away"; exit 1
  ;;
signals-unpack|signals-delete|signals-view|signals-add)
  # A hangup, SIGTERM or Ctrl+C while the archiver or the viewer runs (a slow
  # one, which says when it has started): the command's private folder goes,
  # the archive stays byte for byte, the terminal comes back as it was; the
  # first two end vm with 128 + the signal, Ctrl+C only cancels the command.
  command=${test#signals-}
  mkdir -p "$work/arc"
  cp "$source/tests/fixtures/zip/files.zip" "$work/arc/files.zip"
  cp "$work/arc/files.zip" "$work/original.zip"
  printf '#!/bin/sh\n: > "%s/started"\nsleep 30\n' "$work" > "$work/slow"
  chmod +x "$work/slow"
  viewer="$work/bin/viewer" extract="$work/slow"
  [ "$command" = view ] && viewer="$work/slow" extract="unzip -o -j -qq"
  printf 'archiver slow\nextension zip\nos2 extract %s %%a %%p\nos2 delete %s %%a %%p\nos2 add %s %%a %%f\nend\n' \
    "$extract" "$work/slow" "$work/slow" > "$work/slow.def"
  printf '%s\n%s\n%s\n' "$work/slow.def" "$work/view" "$viewer" > "$work/bin/vm.cfg"
  # Runs vm as a user's shell does, noting its process id and the terminal's
  # settings before and after.
  cat > "$work/run-vm" <<RUN
#!/bin/sh
trap : INT
stty -g > "$work/stty-before"
echo BEFORE-VM
sh -c 'echo \$\$ > "$work/vm.pid"; exec "\$0" "\$@"' "$work/bin/vm" "\$@"
status=\$?
stty -g > "$work/stty-after"
echo "AFTER-VM \$status"
RUN
  chmod +x "$work/run-vm"
  case $command in unpack) key=F4 ;; delete) key=F8 ;; view) key=Enter ;; add) key=S-F1 ;; esac
  # Add takes a file of the current directory, which stays.
  [ "$command" = add ] && echo new > "$work/cwd/new.txt"
  signals="HUP TERM INT"
  [ "$command" = view ] && signals="HUP TERM"
  no_private_folders() {
    local left
    left=$(find "$work/cwd" "$work/arc" "$work/view" -maxdepth 1 -name '.vm-*')
    [ -z "$left" ] || fail "$1: private folders left: $left"
  }
  for sig in $signals; do
    socket="vmtest-$$-$test-$sig"
    rm -f "$work/started" "$work/stty-before" "$work/stty-after"
    start sh -c "cd '$work/cwd'; $shell_prompt"
    wait_for "$"
    keys "clear; '$work/run-vm' '$work/arc/files.zip'" Enter
    wait_for "5Unpack"
    keys "$key"
    [ "$command" = delete ] && { wait_for "Delete \`"; keys y; }
    if [ "$command" = add ]; then wait_for "Add into the top"; keys "new.txt" Enter; fi
    wait_file "$work/started"
    [ -n "$(find "$work/cwd" "$work/arc" "$work/view" -maxdepth 1 -name '.vm-*')" ] || fail "$sig: no private folder while the command runs"
    if [ "$sig" = INT ]; then
      keys C-c
      wait_for "cancelled by Ctrl+C"
      no_private_folders "$sig"
      keys F10
      wait_for "AFTER-VM 0"
    else
      kill -"$sig" "$(cat "$work/vm.pid")"
      wait_for "AFTER-VM $((128 + $(kill -l "$sig")))"
    fi
    screen | grep -qF "BEFORE-VM" || fail "$sig: the earlier screen is not back"
    cmp -s "$work/stty-before" "$work/stty-after" || fail "$sig: the terminal's settings are not as they were"
    no_private_folders "$sig"
    cmp -s "$work/arc/files.zip" "$work/original.zip" || fail "$sig: the archive changed"
    [ -z "$(ls -A "$work/cwd" | grep -vx new.txt)" ] || fail "$sig: the current directory holds $(ls -A "$work/cwd")"
    tmux -L "$socket" kill-server 2>/dev/null
  done
  ;;
add-test)
  # Shift+F1 with Tab, into the top: the list read again, the bar on the
  # entry added; Shift+F3 on an archive with a damaged entry: its screen,
  # the output in the viewer, the entry marked.
  cp "$source/tests/fixtures/zip/ten.zip" "$work/cwd/ten.zip"
  echo "an added file" > "$work/cwd/added one.txt"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' ten.zip; sleep 30"
  wait_for "10 files"
  keys S-F1
  wait_for "Add into the top"
  keys "add" Tab
  wait_for "'added one.txt'"
  keys Enter
  wait_for "Added 1 file into the top"
  wait_for "11 files"
  colours | grep -F $'\e[30m\e[46m' | grep -qF "added one.txt" || fail "the bar is on the entry added"
  [ "$(unzip -p "$work/cwd/ten.zip" "added one.txt")" = "an added file" ] || fail "the added file's bytes"
  python3 - "$work/cwd/ten.zip" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, 'rb').read())
at = b.find(b'an added file')
b[at + 1] ^= 0x20
open(p, 'wb').write(b)
PY
  keys S-F3
  wait_for "1 entry bad (marked on the list):"
  wait_for "V: the archiver's whole output"
  keys v
  # The viewer writes the path first, then the output.
  crc_viewed() { grep -qF "bad CRC" "$work/viewed" 2>/dev/null; }
  waiting crc_viewed || fail "the output in the viewer: $(cat "$work/viewed")"
  wait_for "1 entry bad (marked on the list):"
  keys x
  wait_for "Test: 1 entry bad, marked"
  ;;
hangup-command)
  # The terminal goes away while the archiver runs: vm ends it, removes its
  # private folder and ends too.
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  printf '#!/bin/sh\n: > "%s/started"\nsleep 30\n' "$work" > "$work/slow"
  chmod +x "$work/slow"
  printf 'archiver slow\nextension zip\nos2 extract %s %%a %%p\nend\n' "$work/slow" > "$work/slow.def"
  printf '%s\n%s\n%s\n' "$work/slow.def" "$work/view" "$work/bin/viewer" > "$work/bin/vm.cfg"
  start sh -c "cd '$work/cwd' && echo \$\$ > '$work/vm.pid' && exec '$work/bin/vm' files.zip"
  wait_for "5Unpack"
  keys F4
  wait_file "$work/started"
  pid=$(cat "$work/vm.pid")
  tmux -L "$socket" kill-server
  ended() { ! kill -0 "$pid" 2>/dev/null; }
  waiting ended || { echo "FAIL: vm is still running after its terminal went away"; exit 1; }
  [ -z "$(ls -A "$work/cwd" | grep -v '^files.zip$')" ] || { echo "FAIL: left in the current directory: $(ls -A "$work/cwd")"; exit 1; }
  ;;
terminal-wanted)
  # An archiver that stops to read the terminal is ended, not waited for.
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  printf '#!/bin/sh\nread answer < /dev/tty\n' > "$work/asks"
  chmod +x "$work/asks"
  printf 'archiver asks\nextension zip\nos2 extract %s %%a %%p\nend\n' "$work/asks" > "$work/asks.def"
  printf '%s\n%s\n%s\n' "$work/asks.def" "$work/view" "$work/bin/viewer" > "$work/bin/vm.cfg"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  keys F4
  wait_for "ended: it wanted the terminal"
  [ "$(ls -A "$work/cwd")" = files.zip ] || fail "left in the current directory: $(ls -A "$work/cwd")"
  ;;
sizes)
  # 80 x 21, 60 x 15, 80 x 25 and below the least size, with resizes between:
  # after every key and every resize the selected entry is on screen.
  cp "$source/tests/fixtures/zip/many.zip" "$work/cwd/many.zip"
  ROWS=21 start sh -c "cd '$work/cwd' && '$work/bin/vm' many.zip; sleep 30"
  wait_for "30 files"
  selected() { colours | grep -F $'\e[30m\e[46m' | grep -oE 'file[0-9]+\.txt' | head -1; }
  expect_selected() {
    is_selected() { [ "$(selected)" = "$1" ]; }
    waiting is_selected "$1" || fail "$2: $1 is not the selected entry on screen (${3:-}$(selected))"
  }
  file() { printf 'file%02d.txt' "$1"; }
  [ "$(screen | wc -l)" = 21 ] || fail "21 rows"
  screen | sed -n 19p | grep -qF "30 files" || fail "the totals above the bottom frame at 80 x 21"
  screen | sed -n 21p | grep -qF "1Help" || fail "the key bar at 80 x 21"
  keys Home
  for i in $(seq 1 17); do keys Down; expect_selected "$(file $((i + 1)))" "Down $i at 80 x 21"; done
  tmux -L "$socket" resize-window -t vm -x 60 -y 15
  expect_selected file18.txt "the resize to 60 x 15"
  screen | sed -n 14p | grep -qxE '╚═{58}╝' || fail "the bottom frame at 60 x 15"
  for i in 19 20 21; do keys Down; expect_selected "$(file $i)" "Down at 60 x 15"; done
  for i in $(seq 20 -1 9); do keys Up; expect_selected "$(file $i)" "Up at 60 x 15"; done
  keys End; expect_selected file30.txt "End at 60 x 15"
  tmux -L "$socket" resize-window -t vm -x 80 -y 21
  expect_selected file30.txt "the resize to 80 x 21"
  keys Home; expect_selected file01.txt "Home at 80 x 21"
  tmux -L "$socket" resize-window -t vm -x 80 -y 25
  expect_selected file01.txt "the resize to 80 x 25"
  for i in $(seq 2 20); do keys Down; expect_selected "$(file $i)" "Down at 80 x 25"; done
  tmux -L "$socket" resize-window -t vm -x 60 -y 15
  expect_selected file20.txt "the resize from 80 x 25 to 60 x 15"
  # Below the least size a plain line asks for more room; keys but Quit wait.
  tmux -L "$socket" resize-window -t vm -x 50 -y 6
  wait_for "Please make the terminal at least 60 x 8"
  keys Home
  tmux -L "$socket" resize-window -t vm -x 80 -y 25
  expect_selected file20.txt "the resize back from 50 x 6"
  ;;
marked)
  # Two marked entries, one of them here already: F5 asks, S keeps the
  # user's file and brings the other with its folder; F8 then deletes the
  # two from the archive.  The bar stays on the entry it was on.
  mkdir -p "$work/tree/docs" "$work/cwd/docs"
  echo a > "$work/tree/docs/a.txt"; echo b > "$work/tree/docs/b.txt"; echo t > "$work/tree/top.txt"
  (cd "$work/tree" && zip -qD "$work/arc.zip" docs/a.txt docs/b.txt top.txt)
  echo mine > "$work/cwd/docs/a.txt"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' '$work/arc.zip'; sleep 30"
  wait_for "3 files"
  keys IC; sleep 0.1; keys IC
  wait_for "2 marked"
  keys F5
  wait_for "1 of the 2 files is here already: R replace them all, S skip them, C cancel"
  keys s
  wait_for "1 file of yours kept"
  [ "$(cat "$work/cwd/docs/a.txt")" = mine ] || fail "the user's file was replaced"
  [ "$(cat "$work/cwd/docs/b.txt")" = b ] || fail "docs/b.txt did not land with its folder"
  [ "$(find "$work/cwd" | wc -l)" = 4 ] || fail "more landed: $(find "$work/cwd")"
  colours | grep -F $'\e[30m\e[46m' | grep -qF "top.txt" || fail "the bar moved after Unpack"
  keys F8
  wait_for "Delete 2 marked entries (4 bytes)? Y delete, N keep all"
  keys Enter
  wait_for "Deleted 2 entries"
  [ "$("$build/vmlist" "$work/arc.zip" | tail -1)" = "2,2,100%, , ,1 file" ] || fail "the archive: $("$build/vmlist" "$work/arc.zip")"
  screen | grep -qF "1 file " || fail "the list is not read again"
  colours | grep -F $'\e[30m\e[46m' | grep -qF "top.txt" || fail "the bar moved after Delete"
  ;;
unpack-to)
  # Shift+F5 asks for the folder, filled with the current directory; Tab
  # completes a folder's name; a folder that is not there is made after a
  # question, and the entry lands in it.
  cp "$source/tests/fixtures/zip/ten.zip" "$work/cwd/ten.zip"
  mkdir -p "$work/cwd/alpha"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' ten.zip; sleep 30"
  wait_for "10 files"
  keys S-F5
  wait_for "Unpack to: $work/cwd/_"
  keys al Tab
  wait_for "Unpack to: $work/cwd/alpha/_"
  keys new Enter
  wait_for "Make the folder \`$work/cwd/alpha/new\`? Y make it, N cancel"
  keys y
  wait_for "Unpacked \`file01.txt\` as $work/cwd/alpha/new/file01.txt"
  [ -f "$work/cwd/alpha/new/file01.txt" ] || fail "the entry did not land in the new folder"
  [ "$(ls "$work/cwd" | wc -l)" = 2 ] || fail "something else landed: $(ls "$work/cwd")"
  ;;
codepage)
  # Shift-JIS names, the folder 表 ending in the byte of "\": guessed, then
  # read in the next code page with F9, the frame whole each time.
  cp "$source/tests/fixtures/names/sjis.zip" "$work/cwd/sjis.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' sjis.zip; sleep 30"
  wait_for "4 files"
  screen | grep -qF "表/日本語.txt" || fail "the Shift-JIS name"
  screen | sed -n 24p | grep -qF " Shift-JIS ═╝" || fail "the code page in the frame"
  keys F9
  wait_for " GBK ═╝"
  ! screen | grep -qF "表/日本語.txt" || fail "F9 left the names as they were"
  keys F9
  wait_for " UTF-8 ═╝"
  for row in $(seq 2 24); do
    screen | sed -n "${row}p" | grep -qE '^[║╔╟╚].*[║╗╢╝]$' || fail "row $row without its frame"
  done
  ;;
names)
  # A zip of long names, some of them UTF-8 and wide, scrolled from the
  # first entry to the last and back: every screen keeps its frame, and the
  # selected entry's whole name stands in the bottom frame line.
  mkdir -p "$work/tree"
  for i in $(seq 10 39); do
    d="$work/tree/a_long_directory_name_$i/and_a_second_level"
    mkdir -p "$d"
    : > "$d/file_with_a_long_name_$i.txt"
    : > "$work/tree/日本語のファイル名はとても長い_$i.txt"
  done
  : > "$work/tree/naïve café.txt"
  (cd "$work/tree" && zip -qrD "$work/cwd/names.zip" .)
  mapfile -t names < <("$build/vmlist" "$work/cwd/names.zip" | sed '1d;$d' | cut -d, -f6-)
  [ "${#names[@]}" = 61 ] || fail "the archive holds ${#names[@]} names"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' names.zip; sleep 30"
  wait_for "61 files"
  frame_whole() {
    screen > "$work/screen"
    [ "$(wc -l < "$work/screen")" = 25 ] || fail "$1: 25 rows"
    sed -n 2,24p "$work/screen" | grep -vqE '^[║╔╟╚].*[║╗╢╝]$' && fail "$1: a row without its frame"
    [ "$(sed -n 2,24p "$work/screen" | wc -L)" = 80 ] || fail "$1: a row wider than 80"
    return 0
  }
  check_selected() {
    local name=$1
    # Cut names are shown whole below; the others are on their row.
    whole_below() { screen | sed -n 24p | grep -qF -- "$1"; }
    bottom_plain() { screen | sed -n 24p | grep -qE '^╚═+╝$'; }
    if [ "$(printf '%s' "$name" | wc -L)" -gt 37 ]; then
      waiting whole_below "$name" || fail "the whole name of $name"
    else
      waiting bottom_plain
    fi
    frame_whole "$name"
  }
  frame_whole first
  for i in $(seq 1 60); do keys Down; check_selected "${names[$i]}"; done
  colours | sed -n 21p | grep -qF $'\e[30m\e[46m' || fail "the bar on the last row"
  for i in $(seq 59 -1 0); do keys Up; check_selected "${names[$i]}"; done
  colours | sed -n 4p | grep -qF $'\e[30m\e[46m' || fail "the bar on the first row"
  screen | grep -qF "naïve café.txt" || fail "a UTF-8 name as its characters"
  ;;
resize)
  # 80 x 25 to 132 x 43 and back: the screen takes the new size at once and
  # the selected entry stays selected and on screen.
  cp "$source/tests/fixtures/zip/many.zip" "$work/cwd/many.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' many.zip; sleep 30"
  wait_for "30 files"
  for _ in $(seq 1 24); do keys Down; done
  selected() { colours | grep -F $'\e[30m\e[46m' | grep -oE 'file[0-9]+\.txt' | head -1; }
  is_selected() { [ "$(selected)" = "$1" ]; }
  row_holds() { screen | sed -n "$1p" | grep -q"$2" -- "$3"; }
  waiting is_selected file25.txt || fail "file25.txt selected before the resize"
  tmux -L "$socket" resize-window -t vm -x 132 -y 43
  waiting row_holds 42 F "╚"
  screen > "$work/screen"
  [ "$(wc -l < "$work/screen")" = 43 ] || fail "43 rows"
  sed -n 2p "$work/screen" | grep -qxE '╔═{130}╗' || fail "the top frame across 132 columns"
  sed -n 40p "$work/screen" | grep -qxE '╟─{130}╢' || fail "the separator above the totals"
  sed -n 41p "$work/screen" | grep -qF "30 files" || fail "the totals"
  sed -n 43p "$work/screen" | grep -qF "1Help" || fail "the key bar on the last row"
  [ "$(selected)" = file25.txt ] || fail "the selection after growing: $(selected)"
  screen | grep -qF "file01.txt" || fail "the list fills the rows"
  tmux -L "$socket" resize-window -t vm -x 80 -y 25
  waiting row_holds 24 xE '╚═{78}╝' || fail "the bottom frame after shrinking back"
  [ "$(selected)" = file25.txt ] || fail "the selection after shrinking: $(selected)"
  keys Down
  waiting is_selected file26.txt || fail "Down after the resizes"
  ;;
help)
  # The definition file of its own, so that no path depends on where the
  # sources are.
  cp "$source/archivers.def" "$work/archivers.def"
  printf '%s\n%s\n%s\n' "$work/archivers.def" "$work/view" "$work/bin/viewer" > "$work/bin/vm.cfg"
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  keys Down Down
  bar_on_third() { colours | sed -n 6p | grep -qF $'\e[30m\e[46m'; }
  waiting bar_on_third || fail "Down Down"
  colours > "$work/before"
  keys F1
  wait_for "returns to the list"
  screen | grep -qF "Enter, Space, F3" || fail "the keys"
  # Every page of the help, as the user turns them.
  screen > "$work/help"
  for page in 2 3 4; do
    screen | tail -1 | grep -qF "next page" || break
    keys PageDown
    wait_for "page $page of"
    screen >> "$work/help"
  done
  for label in "Archive" "Configuration file" "Definition file" "View directory"; do
    grep -qE "^ *$label  " "$work/help" || fail "the label $label"
  done
  for path in "$work/cwd/files.zip" "$work/bin/vm.cfg" "$work/archivers.def" "$work/view"; do
    grep -v 'Velmora/2 v0.1: help\|returns to the list' "$work/help" | sed 's/[ ║│]//g' | tr -d '\n' |
      grep -qF -- "$path" || fail "the whole path $path"
  done
  grep -qF "Commands for zip     View yes, Unpack yes, Delete yes" "$work/help" || fail "the commands"
  keys x
  back_as_before() { colours > "$work/after" && cmp -s "$work/before" "$work/after"; }
  waiting back_as_before || fail "the list is not back as it was"
  ;;
locale)
  # In a locale that is not UTF-8 the characters the terminal cannot show
  # are "?", each in the cells vm gave it: no row shifts.
  mkdir "$work/names"
  (cd "$work/names" && : > "日本語のファイル名はとても長いのでとても長い.txt" && : > "naïve café.txt" &&
   zip -q "$work/cwd/names.zip" -- *)
  start sh -c "cd '$work/cwd' && LANG=C LC_ALL=C '$work/bin/vm' names.zip; sleep 30"
  wait_for "2 files"
  screen > "$work/screen"
  grep -qF "na?ve caf?.txt" "$work/screen" || fail "unshown characters as ?"
  [ "$(sed -n 1,24p "$work/screen" | wc -L)" = 80 ] || fail "a row wider than 80"
  sed -n 5p "$work/screen" | grep -q '\.txt.$' || fail "the cut row ends at the frame"
  ;;
*)
  echo "unknown test $test"; exit 2 ;;
esac
echo "1 passed, 0 failed"
