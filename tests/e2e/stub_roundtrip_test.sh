#!/usr/bin/env bash
# The stub as a user meets it: tovu-pack makes an installer, the installer runs silently into
# a folder, and the folder must equal the packed tree (contents, modification times, the
# read-only bit). Then damaged installers: the documented exit code, nothing half-written.
#   stub_roundtrip_test.sh PACK STUB [wine]
# With "wine" the stub is the Windows build and runs under Wine (paths become Z:\...).
set -u
pack=$1
stub=$2
mode=${3:-native}
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
passed=0

fail() { echo "FAIL [$mode]: $*"; failures=$((failures + 1)); }
ok() { passed=$((passed + 1)); }

run_installer() {  # run_installer INSTALLER DEST [SWITCH...]; sets $code
  local installer=$1 dest=$2
  shift 2
  if [ "$mode" = wine ]; then
    local winpath="Z:${dest//\//\\}"
    WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/wineprefix} \
      wine "$installer" -s "-d$winpath" "$@" >"$work/out" 2>"$work/err"
  else
    "$installer" -s "-d$dest" "$@" >"$work/out" 2>"$work/err"
  fi
  code=$?
}

# Listing of a tree: type, size, mode bits (folders: none), mtime to the second, path.
snapshot() {
  (cd "$1" && find . -mindepth 1 -printf '%y %s %M %TY-%Tm-%Td %TH:%TM:%.2TS %p\n' | sed 's/ d[rwx-]\{9\} / d /' | LC_ALL=C sort)
}

in=$work/in
mkdir -p "$in/docs/empty" "$in/Grüße/深い/路径" "$in/a/b/c/d"
printf 'hello\n' >"$in/docs/readme.txt"
printf 'ü\n' >"$in/Grüße/Straße.txt"
printf 'deep\n' >"$in/Grüße/深い/路径/ファイル.txt"
: >"$in/zero"
head -c 3000000 /dev/urandom >"$in/random.bin"
seq 1 300000 >"$in/numbers.txt"
printf 'ro\n' >"$in/readonly.txt"
touch -d '2021-06-01 10:20:30' "$in/docs/readme.txt" "$in/numbers.txt"
chmod a-w "$in/readonly.txt"
# Folder times from the past: the installer must restore them after filling the folders.
touch -d '2020-01-02 03:04:05' "$in/docs" "$in/docs/empty" "$in/Grüße/深い" "$in/a/b"
printf 'pw-Straße\n' >"$work/password"

n=0
for opts in "-0" "-3" "-5 --solid" "-1 --password-file $work/password" \
    "-3 --solid --encrypt-headers --password-file $work/password" "--ppm=8:16 --solid"; do
  n=$((n + 1))
  installer=$work/setup$n.exe
  # shellcheck disable=SC2086
  if ! "$pack" create -o "$installer" --stub "$stub" $opts "$in/." >"$work/out" 2>&1; then
    fail "pack $opts: $(cat "$work/out")"
    continue
  fi
  dest=$work/dest$n
  extra=()
  case $opts in *password*) extra=("-ppw-Straße") ;; esac
  run_installer "$installer" "$dest" "${extra[@]}"
  [ "$code" -eq 0 ] && ok || fail "install $opts: exit $code $(cat "$work/err")"
  if diff -r "$in" "$dest" >"$work/diff" 2>&1; then ok; else fail "contents differ ($opts): $(head -5 "$work/diff")"; fi
  if diff <(snapshot "$in") <(snapshot "$dest") >"$work/diff"; then ok; else fail "times or attributes differ ($opts): $(head -6 "$work/diff")"; fi
done

# Three volumes: the first is the installer (its size counts the stub), the others lie beside
# it. The middle entry is larger than the first volume's room plus a whole second volume, so
# its data runs through all three.
vin=$work/vin
mkdir -p "$vin"
printf 'first\n' >"$vin/a.txt"
stubsize=$(stat -c %s "$stub")
room=200000
volsize=$((stubsize + room))
head -c $((room + volsize + volsize / 2)) /dev/urandom >"$vin/b.bin"
printf 'last\n' >"$vin/c.txt"
touch -d '2022-02-02 02:02:02' "$vin/a.txt" "$vin/c.txt"
for names in old new; do
  case $names in
    old) installer=$work/vsetup.exe; rest="vsetup.v00 vsetup.v01"; beyond=vsetup.v02 ;;
    new) installer=$work/vset.part1.exe; rest="vset.part2.vyk vset.part3.vyk"; beyond=vset.part4.vyk ;;
  esac
  if ! "$pack" create -o "$installer" --stub "$stub" -0 --volume-size "$volsize" \
      --volume-names "$names" "$vin/." >"$work/out" 2>&1; then
    fail "pack volumes ($names): $(cat "$work/out")"
    continue
  fi
  for v in $rest; do [ -e "$work/$v" ] && ok || fail "volume $v ($names) was not written"; done
  [ ! -e "$work/$beyond" ] && ok || fail "more than three volumes ($names)"
  dest=$work/vdest-$names
  run_installer "$installer" "$dest"
  [ "$code" -eq 0 ] && ok || fail "install volumes ($names): exit $code $(cat "$work/err")"
  if diff -r "$vin" "$dest" >"$work/diff" 2>&1; then ok; else fail "volume contents differ ($names): $(head -5 "$work/diff")"; fi
  if diff <(snapshot "$vin") <(snapshot "$dest") >"$work/diff"; then ok; else fail "volume times differ ($names): $(head -6 "$work/diff")"; fi
done
# The last volume in another folder: its path typed at the prompt continues the installation.
mkdir -p "$work/other"
mv "$work/vsetup.v01" "$work/other/vsetup.v01"
# (The terminal front end asks; the Windows front end has no next-volume prompt yet.)
if [ "$mode" != wine ]; then
  printf '%s\n' "$work/other/vsetup.v01" >"$work/answer"
  run_installer "$work/vsetup.exe" "$work/vprompt" <"$work/answer"
  [ "$code" -eq 0 ] && ok || fail "volume from the prompt: exit $code $(cat "$work/err")"
  if diff -r "$vin" "$work/vprompt" >"$work/diff" 2>&1; then ok; else fail "volume from the prompt: contents differ: $(head -5 "$work/diff")"; fi
fi
# The last volume missing: the split entry fails its checksum (3) and is not left behind.
run_installer "$work/vsetup.exe" "$work/vmissing" </dev/null
[ "$code" -eq 3 ] && ok || fail "missing volume: exit $code, expected 3"
[ ! -e "$work/vmissing/b.bin" ] && ok || fail "split file left behind with its last volume missing"
[ -e "$work/vmissing/a.txt" ] && ok || fail "files before the missing volume were not extracted"

# A damaged data byte: checksum error (3), the broken file is not left behind.
installer=$work/setup1.exe
size=$(stat -c %s "$installer")
cp "$installer" "$work/damaged.exe"
# numbers.txt is stored: flip a byte inside its text (after the stub, which may hold the
# same digits).
stubsize=$(stat -c %s "$stub")
offset=$(grep -abo '123456' "$work/damaged.exe" | awk -F: -v s="$stubsize" '$1 >= s { print $1; exit }')
if [ -n "$offset" ]; then
  printf 'X' | dd of="$work/damaged.exe" bs=1 seek="$offset" conv=notrunc status=none
  run_installer "$work/damaged.exe" "$work/dmg"
  [ "$code" -eq 3 ] && ok || fail "damaged data: exit $code, expected 3"
  [ ! -e "$work/dmg/numbers.txt" ] && ok || fail "damaged file was left behind"
  [ -e "$work/dmg/docs/readme.txt" ] && ok || fail "undamaged files were not extracted"
fi

# Truncated inside the data: warning about the installation, checksum error, nothing partial.
head -c $((size - 2000000)) "$installer" >"$work/cut.exe"
chmod +x "$work/cut.exe"
run_installer "$work/cut.exe" "$work/cut"
[ "$code" -eq 3 ] && ok || fail "truncated installer: exit $code, expected 3"

# A wrong password: the encrypted file is reported and not left behind.
run_installer "$work/setup4.exe" "$work/wrongpw" "-pnot-it"
[ "$code" -eq 3 ] && ok || fail "wrong password: exit $code, expected 3"
[ ! -e "$work/wrongpw/numbers.txt" ] && ok || fail "file with wrong password left behind"

# An alternate stream comes back as the file's user extended attribute on Linux (where the
# file system keeps them). Wine keeps no streams: it stores "host:NAME" as a file of that
# name, which shows the stub named the stream as Windows expects.
printf 'ZoneId=3' >"$work/zone"
if [ "$mode" = wine ] || { command -v getfattr >/dev/null && setfattr -n user.probe -v 1 "$in/zero" 2>/dev/null; }; then
  if "$pack" create -o "$work/stream.exe" --stub "$stub" --stream "zero:Zone.Identifier=$work/zone" "$in/zero" >"$work/out" 2>&1; then
    run_installer "$work/stream.exe" "$work/sdest"
    [ "$code" -eq 0 ] && ok || fail "install with a stream: exit $code $(cat "$work/err")"
    if [ "$mode" = wine ]; then
      got=$(cat "$work/sdest/zero:Zone.Identifier" 2>/dev/null)
    else
      got=$(getfattr --only-values -n user.Zone.Identifier "$work/sdest/zero" 2>/dev/null)
    fi
    [ "$got" = "ZoneId=3" ] && ok || fail "stream not restored: '$got'"
  else
    fail "pack with a stream: $(cat "$work/out")"
  fi
fi

echo "$passed passed, $failures failed [$mode]"
[ "$failures" -eq 0 ]
