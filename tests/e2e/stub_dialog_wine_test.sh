#!/usr/bin/env bash
# The Windows stub's start dialog under Wine on a virtual screen, with nobody at the
# keyboard: Silent=2 installers show the dialog, run and close by themselves; with xdotool
# at hand, a cancelled dialog ends with 255 and a typed password is used.
#   stub_dialog_wine_test.sh PACK STUB
set -u
pack=$1
stub=$2
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
passed=0
fail() { echo "FAIL [dialog]: $*"; failures=$((failures + 1)); }
ok() { passed=$((passed + 1)); }
expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then ok; else fail "$name"; fi
}

# A screen of our own: the first free display from :91 on.
for n in $(seq 91 120); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  break
done
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X${DISPLAY#:}" ] && break; sleep 0.1; done
if [ -z "$xvfb_pid" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
  echo "FAIL [dialog]: no virtual screen"
  exit 1
fi
export WINEPREFIX=${WINEPREFIX:-$work/wineprefix} WINEDEBUG=-all

# make NAME SCRIPT-TEXT [PACK-OPTION...]: an installer $work/NAME with the payload.
make() {
  local name=$1 script=$2
  shift 2
  printf '%b' "$script" >"$work/$name.txt"
  "$pack" create -o "$work/$name" --stub "$stub" --script "$work/$name.txt" "$@" "$work/in/." \
    >"$work/out" 2>&1 || fail "pack $name: $(cat "$work/out")"
}

# start NAME FOLDER [SWITCH...]: starts the installer in FOLDER in the background; $pid.
start() {
  local name=$1 folder=$2
  shift 2
  mkdir -p "$folder"
  (cd "$folder" && exec timeout 120 wine "$work/$name" "$@" </dev/null >"$work/out" 2>&1) &
  pid=$!
}

mkdir -p "$work/in/docs"
printf 'hello\n' >"$work/in/a.txt"
head -c 2000000 /dev/urandom >"$work/in/docs/big.bin"

# Silent=2: the dialog shows the script's text, installs and closes by itself.
make auto 'Title=Dialog test\nSilent=2\nText\n{\nVersion 2.1__Welcome\n}\nPath=.\\app\n'
start auto "$work/r1"
wait "$pid"
code=$?
expect "Silent=2: exit 0 ($code)" test "$code" -eq 0
expect "Silent=2: files installed" cmp -s "$work/in/docs/big.bin" "$work/r1/app/docs/big.bin"

# -s2 without a script: the current folder.
"$pack" create -o "$work/plain" --stub "$stub" "$work/in/." >"$work/out" 2>&1 || fail "pack plain"
start plain "$work/r2" -s2
wait "$pid"
code=$?
expect "-s2: exit 0 ($code)" test "$code" -eq 0
expect "-s2: files in the current folder" test -f "$work/r2/a.txt" -a -f "$work/r2/docs/big.bin"

# Encrypted data with the password on the command line: no prompt.
printf 'secret\n' >"$work/pw"
make crypt 'Silent=2\nPath=.\\sec\n' --password-file "$work/pw"
start crypt "$work/r3" -psecret
wait "$pid"
code=$?
expect "-p: exit 0 ($code)" test "$code" -eq 0
expect "-p: files decrypted" cmp -s "$work/in/a.txt" "$work/r3/sec/a.txt"

if command -v xdotool >/dev/null; then
  # Closing the waiting dialog is a cancel: nothing installed, exit 255.
  make wait 'Title=Waiting dialog\nPath=.\\w\n'
  start wait "$work/r4"
  if window=$(timeout 60 xdotool search --sync --name '^Waiting dialog$' | head -1); then
    xdotool key --window "$window" Escape
  fi
  wait "$pid"
  code=$?
  expect "cancel: exit 255 ($code)" test "$code" -eq 255
  expect "cancel: nothing installed" test ! -e "$work/r4/w"

  # The password typed into the prompt opens the encrypted files.
  start crypt "$work/r5"
  if window=$(timeout 60 xdotool search --sync --name '^Password required$' | head -1); then
    xdotool windowfocus --sync "$window" 2>/dev/null
    xdotool type --window "$window" secret 2>/dev/null
    xdotool key --window "$window" Return 2>/dev/null
  fi
  wait "$pid"
  code=$?
  expect "typed password: exit 0 ($code)" test "$code" -eq 0
  expect "typed password: files decrypted" cmp -s "$work/in/a.txt" "$work/r5/sec/a.txt"

  # The license: declined, nothing is installed and the exit code is 255; accepted, the
  # Silent=2 installation runs.
  make lic 'Silent=2\nLicense=Terms of use\n{\n<p>You <b>agree</b>.</p>\n}\nPath=.\\lic\n'
  for answer in Escape Return; do
    start lic "$work/r8$answer"
    if window=$(timeout 60 xdotool search --sync --name '^Terms of use$' | head -1); then
      xdotool key --window "$window" "$answer" 2>/dev/null
    fi
    wait "$pid"
    codes="${codes:-}$?,"
  done
  expect "license declined: exit 255 ($codes)" test "${codes%%,*}" -eq 255
  expect "license declined: nothing installed" test ! -e "$work/r8Escape/lic"
  expect "license accepted: exit 0 ($codes)" test "$codes" = "255,0,"
  expect "license accepted: installed" test -f "$work/r8Return/lic/a.txt"

  # A destination that cannot be made: the error line, the summary box, and the dialog
  # stays until it is closed; the exit code is the error's.
  make bad 'Title=Unusable\nPath=.\\x\n'
  start bad "$work/r7" -s2 '-dZ:\proc\nowhere\x'
  if box=$(timeout 60 xdotool search --sync --name '^Error$' | head -1); then
    xdotool key --window "$box" Return 2>/dev/null
    sleep 1
    expect "summary: dialog stays after the box" kill -0 "$pid"
    window=$(xdotool search --name '^Unusable$' | head -1)
    [ -n "$window" ] && xdotool key --window "$window" Escape 2>/dev/null
  fi
  wait "$pid"
  code=$?
  expect "summary: exit 9 ($code)" test "$code" -eq 9

  # A missing volume is asked for; confirmed once it is back, the run goes on.
  make vol 'Title=Volumes\nSilent=2\nPath=.\\vol\n' --volume-size 1M -0
  mv "$work/vol.v00" "$work/vol.away" || fail "no second volume"
  start vol "$work/r6"
  if window=$(timeout 60 xdotool search --sync --name '^Next volume is required$' | head -1); then
    mv "$work/vol.away" "$work/vol.v00"
    xdotool key --window "$window" Return 2>/dev/null
  fi
  wait "$pid"
  code=$?
  expect "next volume: exit 0 ($code)" test "$code" -eq 0
  expect "next volume: file whole" cmp -s "$work/in/docs/big.bin" "$work/r6/vol/docs/big.bin"
fi

echo "$passed passed, $failures failed [dialog]"
[ "$failures" -eq 0 ]
