#!/usr/bin/env bash
# The programs on a real terminal: tmux runs them, send-keys types and
# capture-pane reads the screen.  Usage: tmux_test.sh BUILD_DIR SOURCE_DIR TEST
set -uo pipefail
build=$1 source=$2 test=$3
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
work=$(mktemp -d)
socket="vmtest-$$-$test"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

fail() { echo "FAIL: $*"; echo "--- screen ---"; screen; exit 1; }
screen() { tmux -L "$socket" capture-pane -p -t vm 2>/dev/null; }
colours() { tmux -L "$socket" capture-pane -p -e -t vm 2>/dev/null; }
keys() { tmux -L "$socket" send-keys -t vm "$@"; }
# Waits until the screen holds the text (a fixed string).
wait_for() {
  for _ in $(seq 1 200); do screen | grep -qF -- "$1" && return 0; sleep 0.05; done
  fail "the screen never showed: $1"
}
wait_gone() {
  for _ in $(seq 1 200); do screen | grep -qF -- "$1" || return 0; sleep 0.05; done
  fail "the screen still shows: $1"
}
wait_file() {
  for _ in $(seq 1 200); do [ -e "$1" ] && return 0; sleep 0.05; done
  fail "no file $1"
}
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
cat > "$work/bin/viewer" <<VIEWER
#!/bin/sh
printf '%s\n' "\$1" >> "$work/viewed"
cat "\$1" >> "$work/viewed"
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
  grep -qF "1Help   2       3View   4       5Unpack 6       7       8Delete 9Names  10Quit" "$work/screen" || fail "key bar"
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
keys)
  start "$build/tests/console_driver" "$work/keys"
  wait_for "ready"
  screen | head -1 | grep -qF "╔═╗╚╝║╟─╢ ☺←⌂α" || fail "code page 437 glyphs"
  colours | sed -n 2p | grep -qF $'\e[30m\e[46mbar' || fail "driver colours"
  for k in F1 F3 F10 Home Up PPage Left Right End Down NPage IC DC Enter Escape Tab BSpace a Z; do
    keys "$k"; sleep 0.1
  done
  keys q
  wait_file "$work/keys"
  for _ in $(seq 1 50); do grep -qx 113 "$work/keys" && break; sleep 0.05; done
  expected="0 59 0 61 0 68 0 71 0 72 0 73 0 75 0 77 0 79 0 80 0 81 0 82 0 83 13 27 9 8 97 90 113"
  got=$(tr '\n' ' ' < "$work/keys" | sed 's/ $//')
  [ "$got" = "$expected" ] || fail "keys: got '$got', expected '$expected'"
  ;;
view)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  keys End; sleep 0.2; keys Enter
  wait_file "$work/viewed"
  wait_for "5Unpack"
  case "$(head -1 "$work/viewed")" in
  "$work"/view/vm-??????/numbers.txt) ;;
  *) fail "viewed $(head -1 "$work/viewed")" ;;
  esac
  [ "$(sed -n 2p "$work/viewed")" = "1" ] && [ "$(tail -1 "$work/viewed")" = "2000" ] || fail "content shown"
  [ -z "$(ls -A "$work/view")" ] || fail "the view directory keeps $(ls -A "$work/view")"
  [ -z "$(ls -A "$work/cwd" | grep -v files.zip)" ] || fail "something landed in the current directory"
  colours | sed -n 4p | grep -qF $'\e[30m\e[46m     1160' || fail "the bar is back on the first entry"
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
  wait_for "9 files"
  ! screen | grep -qF "file03.txt" || fail "the deleted entry is still listed"
  [ "$(screen | grep -cE '^║ +8 +8 100%')" = 9 ] || fail "nine entries listed"
  colours | sed -n 4p | grep -qF $'\e[30m\e[46m        8' || fail "the bar is on the first entry"
  [ "$("$build/vmlist" "$work/cwd/ten.zip" | tail -1)" = "72,72,100%, , ,9 files" ] || fail "the archive itself"
  ;;
dash-names)
  # Names that a viewer would read as options reach it as ./NAME.
  printf '%s\n%s\n%s\n' "$source/archivers.def" "$work/view" "less" > "$work/bin/vm.cfg"
  printf 'the text of the dash file\n' > "$work/cwd/-n.txt"
  printf 'the text of the plus file\n' > "$work/cwd/+x"
  for name in -n.txt +x; do
    # A server of its own for each name: a new one on a socket just given up may not start.
    socket="vmtest-$$-$test-${name:0:1}"
    start sh -c "cd '$work/cwd' && LESS= '$work/bin/vm' '$name'; sleep 30"
    case $name in -*) text="the text of the dash file" ;; *) text="the text of the plus file" ;; esac
    wait_for "$text"
    tmux -L "$socket" kill-server 2>/dev/null
  done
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
  for _ in $(seq 1 200); do pgrep -f "$work/bin/vm files.zip" >/dev/null || exit 0; sleep 0.05; done
  echo "FAIL: vm is still running after its terminal went away"; exit 1
  ;;
small)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  ROWS=24 start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  [ "$(screen | wc -l)" = 24 ] || fail "24 rows"
  screen | tail -1 | grep -qF "1Help   2       3View" || fail "the key bar on the last row"
  screen | sed -n 23p | grep -qF "7 files" || fail "the totals above it"
  screen | head -1 | grep -qF "Velmora/2" || fail "the title"
  # A resize redraws for the new size, and keys still work.
  tmux -L "$socket" resize-window -t vm -x 80 -y 25
  for _ in $(seq 1 200); do screen | sed -n 24p | grep -qF "╚" && break; sleep 0.05; done
  screen | sed -n 24p | grep -qF "╚═══" || fail "the bottom frame after growing to 25 rows"
  screen | sed -n 25p | grep -qF "1Help" || fail "the key bar after growing to 25 rows"
  keys End
  for _ in $(seq 1 200); do colours | sed -n 10p | grep -qF $'\e[30m\e[46m     8893' && exit_ok=1 && break; sleep 0.05; done
  [ "${exit_ok:-}" = 1 ] || fail "End after the resize"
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
    if [ "$(printf '%s' "$name" | wc -L)" -gt 37 ]; then
      for _ in $(seq 1 200); do screen | sed -n 24p | grep -qF -- "$name" && break; sleep 0.02; done
      screen | sed -n 24p | grep -qF -- "$name" || fail "the whole name of $name"
    else
      for _ in $(seq 1 200); do screen | sed -n 24p | grep -qE '^╚═+╝$' && break; sleep 0.02; done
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
  for _ in $(seq 1 200); do [ "$(selected)" = file25.txt ] && break; sleep 0.05; done
  [ "$(selected)" = file25.txt ] || fail "file25.txt selected before the resize"
  tmux -L "$socket" resize-window -t vm -x 132 -y 43
  for _ in $(seq 1 200); do screen | sed -n 42p | grep -qF "╚" && break; sleep 0.05; done
  screen > "$work/screen"
  [ "$(wc -l < "$work/screen")" = 43 ] || fail "43 rows"
  sed -n 2p "$work/screen" | grep -qxE '╔═{130}╗' || fail "the top frame across 132 columns"
  sed -n 40p "$work/screen" | grep -qxE '╟─{130}╢' || fail "the separator above the totals"
  sed -n 41p "$work/screen" | grep -qF "30 files" || fail "the totals"
  sed -n 43p "$work/screen" | grep -qF "1Help" || fail "the key bar on the last row"
  [ "$(selected)" = file25.txt ] || fail "the selection after growing: $(selected)"
  screen | grep -qF "file01.txt" || fail "the list fills the rows"
  tmux -L "$socket" resize-window -t vm -x 80 -y 25
  for _ in $(seq 1 200); do screen | sed -n 24p | grep -qxE '╚═{78}╝' && break; sleep 0.05; done
  screen | sed -n 24p | grep -qxE '╚═{78}╝' || fail "the bottom frame after shrinking back"
  [ "$(selected)" = file25.txt ] || fail "the selection after shrinking: $(selected)"
  keys Down
  for _ in $(seq 1 200); do [ "$(selected)" = file26.txt ] && break; sleep 0.05; done
  [ "$(selected)" = file26.txt ] || fail "Down after the resizes"
  ;;
help)
  cp "$source/tests/fixtures/zip/files.zip" "$work/cwd/files.zip"
  start sh -c "cd '$work/cwd' && '$work/bin/vm' files.zip; sleep 30"
  wait_for "5Unpack"
  keys Down Down
  sleep 0.2
  colours > "$work/before"
  keys F1
  wait_for "Any key returns to the list"
  screen | grep -qF "Enter, Space, F3" || fail "the keys"
  screen | grep -qF "Archive              $work/cwd/files.zip" || fail "the archive's full path"
  screen | grep -qF "Configuration file   $work/bin/vm.cfg" || fail "the configuration file"
  screen | grep -qF "Definition file      $source/archivers.def" || fail "the definition file"
  screen | grep -qF "View directory       $work/view" || fail "the view directory"
  screen | grep -qF "Commands for zip     View yes, Unpack yes, Delete yes" || fail "the commands"
  keys x
  wait_for "5Unpack"
  sleep 0.2
  colours > "$work/after"
  cmp -s "$work/before" "$work/after" || fail "the list is not back as it was"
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
