#!/usr/bin/env bash
# Translations carried in an installer: the template from tovu-pack messages, one text
# changed, packed with --messages into an installer whose terminal front end then prints the
# translated text; and the packer's checks of message files. Under Wine (the Windows stub
# shows no progress lines) only that the installer with messages still installs.
#   stub_messages_test.sh PACK STUB [wine]
set -u
pack=$1
stub=$2
mode=${3:-native}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else fail "$name"; fi
}

mkdir -p "$work/in"
printf 'hello\n' >"$work/in/a.txt"

"$pack" messages >"$work/template.txt"
expect "messages: exit 0" test $? -eq 0
expect "messages: entry of text 101" grep -q '^[0-9a-f]\{8\}="Processing: %s"$' "$work/template.txt"
expect "messages: comment of text 101" grep -q '^# 101: Processing: %s$' "$work/template.txt"
expect "messages: direction entry" grep -q '^[0-9a-f]\{8\}="LTR"$' "$work/template.txt"

sed 's/="Processing: %s"$/="Verarbeite: %s"/' "$work/template.txt" >"$work/de.txt"
"$pack" create -o "$work/setup" --stub "$stub" --messages "$work/de.txt" "$work/in/." \
  >"$work/out" 2>&1
code=$?
expect "create: exit 0 ($code: $(cat "$work/out"))" test "$code" -eq 0
"$pack" list "$work/setup" >"$work/list" 2>&1
expect "list: the archive is found behind the messages" grep -q 'a.txt' "$work/list"

mkdir -p "$work/dest"
if [ "$mode" = wine ]; then
  (cd "$work" && WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/wineprefix} \
    wine ./setup -s "-dZ:$(echo "$work/dest" | tr / '\\')" </dev/null >"$work/run.out" 2>"$work/run.err")
  code=$?
  expect "wine install: exit 0 ($code)" test "$code" -eq 0
  expect "wine install: file extracted" cmp -s "$work/in/a.txt" "$work/dest/a.txt"
  echo "$passed passed, $failures failed [wine]"
  [ "$failures" -eq 0 ]
  exit
fi
"$work/setup" "-d$work/dest" </dev/null >"$work/run.out" 2>"$work/run.err"
code=$?
expect "install: exit 0 ($code: $(cat "$work/run.err"))" test "$code" -eq 0
expect "install: file extracted" cmp -s "$work/in/a.txt" "$work/dest/a.txt"
expect "install: translated text printed ($(cat "$work/run.out"))" \
  grep -q '^Verarbeite: .*a\.txt' "$work/run.out"
expect "install: no English text left" test -z "$(grep 'Processing' "$work/run.out")"

# Without messages the same installer speaks English.
"$pack" create -o "$work/plain" --stub "$stub" "$work/in/." >"$work/out" 2>&1
mkdir -p "$work/dest2"
"$work/plain" "-d$work/dest2" </dev/null >"$work/run.out" 2>"$work/run.err"
expect "plain: English text" grep -q '^Processing: .*a\.txt' "$work/run.out"

# A malformed line is a warning (exit 1) and the installer is still written.
{ cat "$work/de.txt"; printf 'ABCDEF12="upper-case key"\nno entry here\n'; } >"$work/bad.txt"
"$pack" create -o "$work/warned" --stub "$stub" --messages "$work/bad.txt" "$work/in/." \
  >"$work/out" 2>&1
code=$?
expect "malformed: exit 1 ($code)" test "$code" -eq 1
expect "malformed: warning names the line" grep -q 'line [0-9]*: the key has upper-case' "$work/out"
expect "malformed: installer written" test -x "$work/warned"

# Messages need a stub; a block too large is refused.
"$pack" create -o "$work/nostub" --messages "$work/de.txt" "$work/in/." >"$work/out" 2>&1
expect "no stub: usage error" test $? -eq 2
expect "no stub: nothing written" test ! -e "$work/nostub"
awk 'BEGIN { for (i = 0; i < 30000; i++) printf "# padding line %05d to make the block large\n", i }' \
  >"$work/huge.txt"
"$pack" create -o "$work/huge" --stub "$stub" --messages "$work/huge.txt" "$work/in/." \
  >"$work/out" 2>&1
expect "huge: refused with exit 2" test $? -eq 2
expect "huge: says why" grep -q 'at most 524288' "$work/out"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
