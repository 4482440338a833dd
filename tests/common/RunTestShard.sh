#!/usr/bin/env bash
# bash RunTestShard.sh <k> <n> <test executable> [-- <command that runs it, e.g. xvfb-run -a>]
#
# Runs the k-th of n shares of a QtTest executable's cases (a case is a function's data row, or a
# function without data; cases 1, 1+n, 1+2n... for k = 1, in the order the executable lists
# them), so that a long test is n CTest entries, each with the common time-out, that also run
# side by side. A case added later lands in a share by itself. The list is read without a
# display; the cases run under the command given after "--", when there is one.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 <k> <n> <test executable> [-- <runner...>]" >&2
  exit 2
fi
k="$1"
n="$2"
exe="$3"
shift 3
runner=()
if [ "${1:-}" = "--" ]; then
  shift
  runner=("$@")
fi
case "$k$n" in *[!0-9]*) echo "$0: k and n must be numbers" >&2; exit 2 ;; esac
[ "$n" -ge 1 ] && [ "$k" -ge 1 ] && [ "$k" -le "$n" ] || { echo "$0: need 1 <= k <= n" >&2; exit 2; }

listing=$(QT_QPA_PLATFORM=offscreen "$exe" -datatags) || {
  echo "$0: $exe did not list its cases" >&2
  exit 1
}
cases=()
i=0
while read -r class function tag; do
  # "<class> <function>" or "<class> <function> <data tag>" a line; QtTest's own set-up
  # functions are not listed.
  [ -n "$function" ] || continue
  if [ $((i % n)) -eq $((k - 1)) ]; then
    cases+=("$function${tag:+:$tag}")
  fi
  i=$((i + 1))
done <<<"$listing"
if [ "$i" -eq 0 ]; then
  echo "$0: $exe listed no cases" >&2
  exit 1
fi
if [ ${#cases[@]} -eq 0 ]; then
  echo "share $k of $n of $exe: none of its $i cases"
  exit 0
fi
exec "${runner[@]}" "$exe" "${cases[@]}"
