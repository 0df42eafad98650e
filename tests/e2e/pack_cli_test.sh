#!/usr/bin/env bash
# tovu-pack as a user meets it: help and usage errors, create/list/test in the main modes,
# stubs, reproducible output, damaged archives, passwords and volumes. Exit codes are the
# contract: 0 ok, 1 warning, 2 fatal or usage, 3 checksum.
set -u
pack=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
passed=0

check() {  # check NAME EXPECTED_CODE COMMAND...
  local name=$1 want=$2
  shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" -ne "$want" ]; then
    echo "FAIL: $name: exit $got, expected $want"
    sed 's/^/  out: /' "$work/out" | head -20
    sed 's/^/  err: /' "$work/err" | head -20
    failures=$((failures + 1))
  else
    passed=$((passed + 1))
  fi
}

expect() {  # expect NAME CONDITION...
  local name=$1
  shift
  if "$@"; then passed=$((passed + 1)); else echo "FAIL: $name"; failures=$((failures + 1)); fi
}

# A payload: nested and empty folders, a Unicode name, an empty, a read-only, a larger file.
in=$work/in
mkdir -p "$in/docs/empty" "$in/Grüße"
printf 'hello\n' >"$in/docs/readme.txt"
printf 'ü\n' >"$in/Grüße/Straße.txt"
: >"$in/zero"
head -c 400000 /dev/urandom >"$in/random.bin"
seq 1 200000 >"$in/numbers.txt"
printf 'ro\n' >"$in/readonly.txt"
chmod a-w "$in/readonly.txt"
printf 'Title=Demo\nPath=demo\n' >"$work/script.txt"

# Help and usage.
check "--help" 0 "$pack" --help
expect "--help prints usage on stdout" grep -q '^usage: tovu-pack create' "$work/out"
expect "--help prints nothing on stderr" test ! -s "$work/err"
check "-h" 0 "$pack" -h
check "create --help" 0 "$pack" create --help
check "no command" 2 "$pack"
expect "usage errors go to stderr" grep -q "tovu-pack --help" "$work/err"
expect "usage errors print nothing on stdout" test ! -s "$work/out"
check "unknown command" 2 "$pack" pack
check "create without -o" 2 "$pack" create "$in"
check "create without paths" 2 "$pack" create -o "$work/x.vyk"
check "unknown option" 2 "$pack" create -o "$work/x.vyk" --fast "$in"
check "bad level" 2 "$pack" create -o "$work/x.vyk" --level 9 "$in"
check "bad ppm order" 2 "$pack" create -o "$work/x.vyk" --ppm=1 "$in"
check "bad ppm memory" 2 "$pack" create -o "$work/x.vyk" --ppm=8:0 "$in"
check "unknown filter" 2 "$pack" create -o "$work/x.vyk" --filters x86,x87 "$in"
check "filters without a value" 2 "$pack" create -o "$work/x.vyk" "$in" --filters
check "password as a value" 2 "$pack" create -o "$work/x.vyk" --password=abc "$in"
check "encrypted headers without password" 2 "$pack" create -o "$work/x.vyk" --encrypt-headers "$in"
check "bad volume size" 2 "$pack" create -o "$work/x.vyk" --volume-size 12Q "$in"
expect "nothing written by usage errors" test ! -e "$work/x.vyk"
check "missing input" 6 "$pack" create -o "$work/x.vyk" "$work/none"
expect "nothing left by a failed create" test ! -e "$work/x.vyk"

# Modes: create, list, test.
for opts in "-0" "-3" "-5 --solid" "--ppm" "--ppm=16:32 --solid" "--level 1 --script $work/script.txt"; do
  # shellcheck disable=SC2086
  check "create $opts" 0 "$pack" create -o "$work/a.vyk" $opts "$in/."
  check "list $opts" 0 "$pack" list "$work/a.vyk"
  expect "list shows the Unicode name ($opts)" grep -q 'Grüße\\Straße.txt' "$work/out"
  expect "list shows the read-only file ($opts)" grep -q '\.R\.\.A .*readonly.txt' "$work/out"
  check "test $opts" 0 "$pack" test "$work/a.vyk"
  expect "test says all OK ($opts)" grep -q '^All OK' "$work/out"
done

# Filters: an executable among the files; every choice must test clean.
mkdir -p "$work/exe"
cp "$pack" "$work/exe/tovu-pack"
cp "$in/numbers.txt" "$in/random.bin" "$work/exe/"
for filters in auto none x86 x86jump ia64 delta rgb,audio upper x86,delta; do
  check "create --filters $filters" 0 "$pack" create -o "$work/f.vyk" -1 --filters "$filters" "$work/exe"
  check "test --filters $filters" 0 "$pack" test "$work/f.vyk"
done
check "create --filters auto --solid" 0 "$pack" create -o "$work/f.vyk" -1 --solid "$work/exe" "$in"
check "test --filters auto --solid" 0 "$pack" test "$work/f.vyk"

check "create with script" 0 "$pack" create -o "$work/s.vyk" --script "$work/script.txt" "$in"
check "list with script" 0 "$pack" list "$work/s.vyk"
expect "list shows the script" grep -q '^Comment (installer script): 21 bytes, 8-bit text' "$work/out"

# Installers: stub bytes first, executable, archive found behind the stub.
head -c 12345 /dev/zero | tr '\0' 'S' >"$work/stub"
check "create --stub" 0 "$pack" create -o "$work/setup" --stub "$work/stub" "$in"
expect "installer is executable" test -x "$work/setup"
check "list installer" 0 "$pack" list "$work/setup"
expect "archive found behind the stub" grep -q 'archive at offset 12345' "$work/out"
expect "named folder keeps its name" grep -q ' in\\docs\\readme.txt' "$work/out"
check "test installer" 0 "$pack" test "$work/setup"
mkdir -p "$work/stubs"
cp "$work/stub" "$work/stubs/tovu-sfx"
check "--sfx linux from TOVU_STUB_DIR" 0 env TOVU_STUB_DIR="$work/stubs" "$pack" create -o "$work/setup2" --sfx linux "$in"
expect "--sfx uses the stub" cmp -s "$work/setup" "$work/setup2"
check "--sfx windows missing" 2 env TOVU_STUB_DIR="$work/stubs" "$pack" create -o "$work/setup3" --sfx windows "$in"
expect "--sfx says which stub" grep -q 'tovu-sfx.exe' "$work/err"

# Reproducible output, also encrypted with the salt fixed for tests.
printf 'pass word\n' >"$work/pw"
for opts in "-3 --solid" "-2 --password-file $work/pw --encrypt-headers"; do
  # shellcheck disable=SC2086
  SOURCE_DATE_EPOCH=1300000000 TOVU_FIXED_SALT=0011223344556677 "$pack" create -o "$work/r1.vyk" $opts "$in" 2>/dev/null
  sleep 1
  touch "$in/docs"
  # shellcheck disable=SC2086
  SOURCE_DATE_EPOCH=1300000000 TOVU_FIXED_SALT=0011223344556677 "$pack" create -o "$work/r2.vyk" $opts "$in" 2>/dev/null
  expect "reproducible ($opts)" cmp -s "$work/r1.vyk" "$work/r2.vyk"
done
check "bad SOURCE_DATE_EPOCH" 2 env SOURCE_DATE_EPOCH=soon "$pack" create -o "$work/x.vyk" "$in"

# Passwords.
check "test with password" 0 "$pack" test "$work/r2.vyk" -p 'pass word'
check "test with glued password" 0 "$pack" test "$work/r2.vyk" '-ppass word'
check "test with password file" 0 "$pack" test "$work/r2.vyk" --password-file "$work/pw"
check "test with wrong password" 3 "$pack" test "$work/r2.vyk" -p wrong
check "list encrypted headers without password" 2 "$pack" list "$work/r2.vyk"

# Damage: a flipped data byte fails the test with exit 3; listing still works.
"$pack" create -o "$work/d.vyk" -0 "$in" 2>/dev/null
offset=$(grep -abo 'hello' "$work/d.vyk" | head -1 | cut -d: -f1)
printf 'j' | dd of="$work/d.vyk" bs=1 seek="$offset" conv=notrunc 2>/dev/null
check "test damaged data" 3 "$pack" test "$work/d.vyk"
expect "damaged entry reported" grep -q '^FAILED *in\\docs\\readme.txt' "$work/out"
check "list damaged data" 0 "$pack" list "$work/d.vyk"
head -c 5000 "$work/d.vyk" >"$work/t.vyk"
check "test truncated" 3 "$pack" test "$work/t.vyk"
check "test not an archive" 2 "$pack" test "$work/stub"
check "test missing file" 6 "$pack" test "$work/none.vyk"

# Volumes.
check "create volumes" 0 "$pack" create -o "$work/v.exe" -0 --volume-size 100K "$in"
expect "first volume at most 100K" test "$(stat -c %s "$work/v.exe")" -le 102400
expect "second volume beside it" test -e "$work/v.v00"
check "test volumes" 0 "$pack" test "$work/v.exe"
last=$(ls "$work"/v.v* | sort | tail -1)
rm "$last"
check "test with a missing volume" 3 "$pack" test "$work/v.exe"
check "new volume names need a number" 2 "$pack" create -o "$work/n.exe" --volume-size 100K --volume-names new "$in"
check "create new volume names" 0 "$pack" create -o "$work/n.part1.exe" -0 --volume-size 100K --volume-names new "$in"
expect "new names count up" test -e "$work/n.part2.vyk"
check "test new volume names" 0 "$pack" test "$work/n.part1.exe"

# Streams and security descriptors attached to entries.
printf '[ZoneTransfer]\r\nZoneId=3\r\n' >"$work/zone"
printf '\x01\x00\x04\x80\x14\x00\x00\x00\x24\x00\x00\x00\x00\x00\x00\x00\x34\x00\x00\x00\x01\x02\x00\x00\x00\x00\x00\x05\x20\x00\x00\x00\x20\x02\x00\x00\x01\x02\x00\x00\x00\x00\x00\x05\x20\x00\x00\x00\x20\x02\x00\x00\x02\x00\x1c\x00\x01\x00\x00\x00\x00\x00\x14\x00\xff\x01\x1f\x00\x01\x01\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00' >"$work/sd"
check "create with a stream and a descriptor" 0 "$pack" create -o "$work/s.vyk" \
  --stream "in/docs/readme.txt:Zone.Identifier=$work/zone" --security "in\\docs=$work/sd" "$in"
check "list extras" 0 "$pack" list "$work/s.vyk"
expect "list counts the extras" grep -q '^Extras: 1 alternate stream, 1 security descriptor' "$work/out"
check "test extras" 0 "$pack" test "$work/s.vyk"
check "stream for no entry" 2 "$pack" create -o "$work/x.vyk" --stream "in/nothing:s=$work/zone" "$in"
expect "no output after a refused stream" test ! -e "$work/x.vyk"
check "stream option without a name" 2 "$pack" create -o "$work/x.vyk" --stream "in/zero=$work/zone" "$in"
check "stream name with a separator" 2 "$pack" create -o "$work/x.vyk" --stream "in/zero:a/b=$work/zone" "$in"
check "descriptor that is none" 2 "$pack" create -o "$work/x.vyk" --security "in/zero=$work/zone" "$in"
check "missing stream file" 6 "$pack" create -o "$work/x.vyk" --stream "in/zero:s=$work/none" "$in"

echo "$passed passed, $failures failed"
[ "$failures" -eq 0 ]
