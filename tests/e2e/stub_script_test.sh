#!/usr/bin/env bash
# Installers with scripts, run as a user runs them: the script's destination, its text and
# title, the license (refused without a terminal, not shown when silent), the setup program
# after extraction, Delete before it, and the temporary-folder mode that removes itself.
#   stub_script_test.sh PACK STUB [wine]
set -u
pack=$1
stub=$2
mode=${3:-native}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
passed=0

fail() { echo "FAIL [$mode]: $*"; failures=$((failures + 1)); }
ok() { passed=$((passed + 1)); }
expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then ok; else fail "$name"; fi
}

# make NAME SCRIPT-TEXT: an installer $work/NAME with the payload and the script.
make() {
  printf '%b' "$2" >"$work/$1.txt"
  "$pack" create -o "$work/$1" --stub "$stub" --script "$work/$1.txt" "$work/in/." >"$work/out" 2>&1 \
    || fail "pack $1: $(cat "$work/out")"
}

# run NAME FOLDER [SWITCH...]: runs the installer with FOLDER as the current folder, no
# terminal on standard input; sets $code.
run() {
  local name=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  if [ "$mode" = wine ]; then
    (cd "$folder" && WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/wineprefix} \
      wine "$work/$name" "$@" </dev/null >"$work/out" 2>"$work/err")
  else
    (cd "$folder" && "$work/$name" "$@" </dev/null >"$work/out" 2>"$work/err")
  fi
  code=$?
}

mkdir -p "$work/in/docs"
printf 'hello\n' >"$work/in/a.txt"
printf 'doc\n' >"$work/in/docs/b.txt"

# The script's relative destination, title and text.
make path 'Title=Script test\nText\n{\nHello <b>there</b>\n}\nPath=.\\app\n'
run path "$work/r1" -s
expect "path: exit 0 ($code)" test "$code" -eq 0
expect "path: files in the script's folder" test -f "$work/r1/app/a.txt" -a -f "$work/r1/app/docs/b.txt"
if [ "$mode" = native ]; then
  run path "$work/r1b"
  expect "path: title shown" grep -q '^Script test$' "$work/out"
  expect "path: text shown without markup" grep -q '^Hello there$' "$work/out"
  expect "path: destination announced" grep -q '^Installing to app\.\.\.$' "$work/out"
fi

# -d wins over the script's Path.
run path "$work/r2" -s "-d$([ "$mode" = wine ] && echo "Z:${work//\//\\}\\r2\\chosen" || echo "$work/r2/chosen")"
expect "-d: files where -d says" test -f "$work/r2/chosen/a.txt"
expect "-d: script folder unused" test ! -e "$work/r2/app"

# A license nobody can answer is not accepted: exit 255, nothing installed; -s skips it.
if [ "$mode" = native ]; then
  make license 'License=Terms\n{\nYou agree.\n}\nPath=.\\lic\n'
  run license "$work/r3"
  expect "license refused: exit 255 ($code)" test "$code" -eq 255
  expect "license refused: nothing installed" test ! -e "$work/r3/lic"
  run license "$work/r3" -s
  expect "license silent: installed" test -f "$work/r3/lic/a.txt"
fi

# Delete runs before extraction, Setup after it in the destination.
if [ "$mode" = native ]; then
  setup='Setup="/bin/cp" a.txt copied.txt'
else
  setup='Setup=cmd.exe /c copy a.txt copied.txt'
fi
make actions "Path=.\\\\act\nDelete=*.old\n$setup\n"
mkdir -p "$work/r4/act"
printf 'stale\n' >"$work/r4/act/x.old"
printf 'keep\n' >"$work/r4/act/y.keep"
run actions "$work/r4" -s
expect "actions: exit 0 ($code)" test "$code" -eq 0
expect "actions: Delete removed the mask's files" test ! -e "$work/r4/act/x.old"
expect "actions: Delete kept the others" test -f "$work/r4/act/y.keep"
# Without TempMode the installer does not wait for Setup.
for _ in $(seq 50); do [ -f "$work/r4/act/copied.txt" ] && break; sleep 0.2; done
expect "actions: Setup ran in the destination" test -f "$work/r4/act/copied.txt"

# TempMode: extracted into a new temporary folder, Setup waited for, the folder removed.
if [ "$mode" = native ]; then
  make temp "TempMode\nSetup=\"/bin/cp\" docs/b.txt $work/r5/copied.txt\n"
  mkdir -p "$work/tmp"
  TMPDIR=$work/tmp run temp "$work/r5" -s
  expect "temp: exit 0 ($code)" test "$code" -eq 0
  expect "temp: Setup saw the files" test -f "$work/r5/copied.txt"
  expect "temp: temporary folder removed" test -z "$(ls -A "$work/tmp")"
fi

echo "$passed passed, $failures failed [$mode]"
[ "$failures" -eq 0 ]
