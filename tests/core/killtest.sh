#!/usr/bin/env bash
# Kills a writer of the data module at random moments and checks the database after each kill:
# it passes its integrity check, every repair has a first status and its newest history row as
# its last status, every warehouse document and order has its number, and the number counter is
# past every number handed out. The first kill lands at a moment of its own: right after an
# order without a number is stored.
# Usage: killtest.sh DRIVER [ROUNDS]
set -uo pipefail
driver=$1
rounds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export TMPDIR=$work QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
folder=$work/program
mkdir -p "$folder"
"$driver" setup "$folder" || { echo "setup failed"; exit 1; }

passed=0
failed=0

# An order is numbered by the statement that stores it: a kill right after that commit leaves it
# numbered.
"$driver" order "$folder" >"$work/out.order" 2>"$work/err.order"
status=$?
if [ "$status" -ne 137 ] || ! grep -q '^stored' "$work/out.order"; then
  echo "order: the writer was not killed right after storing the order (exit $status):"; cat "$work/err.order"
  exit 1
fi
if report=$("$driver" check "$folder" /dev/null); then
  echo "order: $(echo "$report" | tail -1)"
else
  echo "order:"; echo "$report"
  exit 1
fi

for round in $(seq 1 "$rounds"); do
  out=$work/out.$round
  "$driver" run "$folder" >"$out" 2>"$work/err.$round" &
  pid=$!
  # The kill lands while it writes: a random moment after it is connected.
  for _ in $(seq 1 1200); do
    grep -q '^ready' "$out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  sleep "$((RANDOM % 2)).$(printf '%03d' $((RANDOM % 1000)))"
  if ! kill -0 "$pid" 2>/dev/null; then
    echo "round $round: the writer ended by itself:"; cat "$work/err.$round"
    failed=$((failed + 1))
    continue
  fi
  kill -9 "$pid"
  wait "$pid" 2>/dev/null
  cat "$work"/out.* | grep '^N ' >"$work/numbers"
  if report=$("$driver" check "$folder" "$work/numbers"); then
    passed=$((passed + 1))
    echo "round $round: $(echo "$report" | tail -1)"
  else
    failed=$((failed + 1))
    echo "round $round:"; echo "$report"
    break  # the damage stays: later rounds would only repeat it
  fi
done
written=$(wc -l <"$work/numbers")
if [ "$written" -eq 0 ]; then
  echo "no repair was taken in: the kills tested nothing"
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
