#!/usr/bin/env bash
# bash LoadRunTest.sh <tools/loadrun.sh> <scratch folder>
#
# The load script starts its busy and memory loops at the niceness asked, the memory loops hold
# buffers of real memory of the size asked, and every loop ends with the script: after the run,
# on a signal, and when the script is killed outright. Wrong settings are refused before any
# loop starts.
set -uo pipefail
script="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/tree"
: >"$work/tree/CTestTestfile.cmake"
export ZT_LOAD_BUILD="$work/tree"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A loop lives on past its script only by a fault; this is the bound of such a hang, far past
# the fraction of a second a loop takes to look for its script.
gone_within() {
  local deadline=$((SECONDS + 30)) p
  while [ "$SECONDS" -lt "$deadline" ]; do
    local alive=""
    for p in "$@"; do
      kill -0 "$p" 2>/dev/null && alive="$alive $p"
    done
    [ -z "$alive" ] && return 0
    sleep 0.2
  done
  echo "still running 30 s after their script ended:$alive" >&2
  return 1
}

# The command run under load lists the script's children (the loops and itself) into a file,
# once every memory loop holds its buffers or, on a machine too busy for that, after 30 s.
cat >"$work/list-loops.sh" <<'LIST'
owner="$1"
want_kib="$2"
deadline=$((SECONDS + 30))
while :; do
  ps -o pid=,ni=,rss=,args= --ppid "$owner" | grep -E "loadrun-loop|python3" >loops.part
  short=$(awk -v want="$want_kib" '/python3/ && $3 < want' loops.part)
  [ -z "$short" ] || [ "$SECONDS" -ge "$deadline" ] || { sleep 0.2; continue; }
  break
done
mv loops.part loops.txt
LIST
list_loops="bash '$work/list-loops.sh' \$PPID \$((2 * \${ZT_LOAD_MEM_MIB:-8} * 1024)); "

# check_loops <row> <busy> <memory> <nice> <MiB>: the listing shows that many loops of each kind.
check_loops() {
  local row="$1" busy="$2" memory="$3" nice="$4" mib="$5"
  local listing="$work/tree/loops.txt"
  local got_busy got_memory
  got_busy=$(grep -c "loadrun-loop" "$listing")
  got_memory=$(grep -c "python3" "$listing")
  [ "$got_busy" -eq "$busy" ] || fail "$row: $got_busy busy loops, not $busy"
  [ "$got_memory" -eq "$memory" ] || fail "$row: $got_memory memory loops, not $memory"
  while read -r pid ni rss args; do
    [ "$ni" -eq "$nice" ] || fail "$row: loop $pid at nice $ni, not $nice"
    case "$args" in
      *python3*)
        # Both buffers written at least once: resident, not the zero page shared by all.
        [ "$rss" -ge $((2 * mib * 1024)) ] || fail "$row: memory loop $pid holds $rss KiB, less than two $mib MiB buffers"
        ;;
    esac
  done <"$listing"
  awk '{print $1}' "$listing"
}

# The run ends by itself; the loops end with it.
ZT_LOAD_LOOPS=2 ZT_LOAD_MEM_LOOPS=3 ZT_LOAD_MEM_MIB=8 ZT_LOAD_NICE=7 \
  bash "$script" -- bash -c "$list_loops" 2>"$work/said.txt"
rc=$?
[ "$rc" -eq 0 ] || fail "a run that ended well: exit $rc"
mapfile -t pids < <(check_loops "a run that ends" 2 3 7 8)
gone_within "${pids[@]}" || fail "a run that ends: loops outlive the script"
grep -q "2 busy loops .* 3 memory loops copying 8 MiB .* at nice 7" "$work/said.txt" ||
  fail "the script does not say what it started: $(cat "$work/said.txt")"

# No memory loops when asked for none.
ZT_LOAD_LOOPS=1 ZT_LOAD_MEM_LOOPS=0 ZT_LOAD_NICE=0 bash "$script" -- bash -c "$list_loops" 2>/dev/null
mapfile -t pids < <(check_loops "no memory loops" 1 0 0 8)
gone_within "${pids[@]}" || fail "no memory loops: the busy loop outlives the script"

# The script stopped by a signal, and killed outright: its loops end all the same. On a signal
# the run ends too, with what it started itself (as ctest starts the tests).
for how in TERM KILL; do
  rm -f "$work/tree/loops.txt" "$work/tree/child.txt"
  ZT_LOAD_LOOPS=1 ZT_LOAD_MEM_LOOPS=2 ZT_LOAD_MEM_MIB=8 ZT_LOAD_NICE=5 \
    bash "$script" -- bash -c "sleep 60 & echo \$! > child.txt; $list_loops wait" 2>/dev/null &
  owner=$!
  deadline=$((SECONDS + 60))
  while [ ! -s "$work/tree/loops.txt" ] && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
  if [ ! -s "$work/tree/loops.txt" ]; then
    fail "signal $how: the run under load did not list its loops within 60 s"
    kill -KILL "$owner" 2>/dev/null
    continue
  fi
  mapfile -t pids < <(check_loops "signal $how" 1 2 5 8)
  run=$(pgrep -P "$owner" -x bash || true)
  child=$(cat "$work/tree/child.txt")
  kill -"$how" "$owner"
  wait "$owner" 2>/dev/null
  gone_within "${pids[@]}" || fail "signal $how: loops outlive the script"
  if [ "$how" = TERM ]; then
    gone_within $run "$child" || fail "signal $how: the run or what it started outlives the script"
  fi
  # After kill -9 only the loops are the script's promise: the test ends the run itself.
  kill $run "$child" 2>/dev/null
done

# Settings that are not numbers are refused before anything starts.
for setting in ZT_LOAD_MEM_LOOPS=many ZT_LOAD_MEM_MIB=0 ZT_LOAD_MEM_MIB=big; do
  out=$(env "$setting" bash "$script" -- true 2>&1)
  rc=$?
  [ "$rc" -eq 2 ] || fail "$setting: exit $rc, not 2"
  case "$out" in *"${setting%%=*}"*) ;; *) fail "$setting: the refusal does not name it: $out" ;; esac
done

if [ "$failures" -gt 0 ]; then
  echo "$failures checks of the load script failed" >&2
  exit 1
fi
echo "the load script's loops start as asked and end with it"
