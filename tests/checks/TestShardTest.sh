#!/usr/bin/env bash
# bash TestShardTest.sh <tests/common/RunTestShard.sh> <scratch folder>
#
# The shares of a test executable run each of its cases exactly once between them, data tags
# with blanks and colons whole, under the runner given; an executable that lists nothing, or
# fails to list, fails its shares rather than passing with no case run.
set -uo pipefail
shard="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A stand-in for a QtTest executable: lists its cases as QtTest's -datatags does, and otherwise
# writes the cases it was asked to run, one a line.
fake="$work/fake_test"
cat >"$fake" <<'FAKE'
#!/usr/bin/env bash
if [ "${1:-}" = "-datatags" ]; then
  [ -n "${FAKE_LISTING_FAILS:-}" ] && exit 3
  [ -n "${FAKE_EMPTY:-}" ] && exit 0
  printf '%s\n' "TestFake plain" "TestFake rows first row" "TestFake rows a: colon" \
    "TestFake rows two  blanks" "TestFake other" "TestFake last only one"
  exit 0
fi
printf '%s\n' "$@" >>"$RAN"
FAKE
chmod +x "$fake"
export RAN="$work/ran.txt"

expected=$(printf '%s\n' "plain" "rows:first row" "rows:a: colon" "rows:two  blanks" "other" "last:only one" | sort)
for n in 1 2 4 7; do
  : >"$RAN"
  for ((k = 1; k <= n; k++)); do
    bash "$shard" "$k" "$n" "$fake" || fail "share $k of $n: exit $?"
  done
  got=$(sort "$RAN")
  [ "$got" = "$expected" ] || fail "$n shares ran"$'\n'"$got"$'\n'"instead of"$'\n'"$expected"
done

# The runner after "--" runs the executable.
: >"$RAN"
bash "$shard" 1 1 "$fake" -- env RAN="$work/through-runner.txt" || fail "through a runner: exit $?"
[ "$(wc -l <"$work/through-runner.txt")" -eq 6 ] || fail "the runner did not run the cases"

FAKE_LISTING_FAILS=1 bash "$shard" 1 2 "$fake" 2>/dev/null && fail "a listing that fails passes"
FAKE_EMPTY=1 bash "$shard" 1 2 "$fake" 2>/dev/null && fail "an executable without cases passes"
bash "$shard" 3 2 "$fake" 2>/dev/null && fail "share 3 of 2 is taken"

if [ "$failures" -gt 0 ]; then
  echo "$failures checks of the test shares failed" >&2
  exit 1
fi
echo "the shares run every case once"
