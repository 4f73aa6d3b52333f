#!/usr/bin/env bash
# Kills a writer of the data module at random moments and checks the database after each kill:
# it passes its integrity check, every repair has a first status and its newest history row as
# its last status, every warehouse document and order has its own number, and the numbers of
# repairs, orders and documents run on with none twice and none left out. The first kills land at
# moments of their own: right after an order without a number is stored, between a repair's
# number and its commit, between an order's and a document's numbers and their commit, between a
# shop sale's number (its key) and its commit, and between a payment's money row (its key, its
# number) and its commit. Another workstation writes all along and is
# never killed: after each kill it goes on writing.
# With VLBRK_TEST_SERVER set, the database lives on that test server.
# Usage: killtest.sh DRIVER [ROUNDS]
set -uo pipefail
driver=$1
rounds=${2:-30}
work=$(mktemp -d)
folder=$work/program
other=
finish() {
  [ -n "$other" ] && kill -9 "$other" 2>/dev/null && wait "$other" 2>/dev/null
  "$driver" drop "$folder"
  rm -rf "$work"
}
trap finish EXIT
export TMPDIR=$work QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$work/runtime"
mkdir -p "$folder"
"$driver" setup "$folder" || { echo "setup failed"; exit 1; }

passed=0
failed=0

# Runs a writer that kills itself at a moment of its own (STEP: order, drawn, stored, sold or paid), which must have
# printed the line MARK, then checks the database.
killed_step() {
  "$driver" "$1" "$folder" >"$work/out.$1" 2>"$work/err.$1"
  local status=$?
  if [ "$status" -ne 137 ] || ! grep -q "$2" "$work/out.$1"; then
    echo "$1: the writer was not killed at its moment (exit $status):"; cat "$work/err.$1"
    exit 1
  fi
  if report=$("$driver" check "$folder" /dev/null); then
    echo "$1: $(echo "$report" | tail -1)"
  else
    echo "$1:"; echo "$report"
    exit 1
  fi
}
# An order is numbered by the statement that stores it: a kill right after that commit leaves it
# numbered.
killed_step order '^stored'
# A repair's number is drawn in the write that stores it: a kill before that write's commit gives
# the number back (the check finds none left out).
killed_step drawn '^drawn 1$'
# So are an order's and a document's: a kill before the commit of the write that stored them
# gives their numbers back.
killed_step stored '^numbered O-2 S-1$'
# A sale's number is its key, drawn by the insert that stores it: a kill before the sale's commit
# gives it back.
killed_step sold '^sold T-1$'
# So is a money row's (the sale before it was stored whole): a kill before the payment's commit
# gives it back.
killed_step paid '^paid C1$'

# Waits until FILE holds a line starting with PATTERN (up to a minute); false when it never does.
wait_for() {
  for _ in $(seq 1 1200); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.05
  done
  return 1
}
numbers_of() { grep -c '^N ' "$1" 2>/dev/null; }

# The other workstation: writes all along, never killed by the rounds.
"$driver" run "$folder" >"$work/out.other" 2>"$work/err.other" &
other=$!
if ! wait_for "$work/out.other" '^ready'; then
  echo "the other workstation did not start:"; cat "$work/err.other"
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
  # The other workstation goes on: a repair of its own stored after the kill.
  before=$(numbers_of "$work/out.other")
  for _ in $(seq 1 1200); do
    [ "$(numbers_of "$work/out.other")" -gt "$before" ] && break
    kill -0 "$other" 2>/dev/null || break
    sleep 0.05
  done
  if [ "$(numbers_of "$work/out.other")" -le "$before" ]; then
    echo "round $round: the other workstation stopped writing after the kill:"; cat "$work/err.other"
    failed=$((failed + 1))
    break
  fi
  # Checked while the other workstation stands still (nothing commits meanwhile).
  kill -STOP "$other"
  cat "$work"/out.* | grep '^N ' >"$work/numbers"
  report=$("$driver" check "$folder" "$work/numbers")
  checked=$?
  kill -CONT "$other"
  if [ "$checked" -eq 0 ]; then
    passed=$((passed + 1))
    echo "round $round: $(echo "$report" | tail -1)"
  else
    failed=$((failed + 1))
    echo "round $round:"; echo "$report"
    break  # the damage stays: later rounds would only repeat it
  fi
done
if grep -q '^prompt' "$work/err.other"; then
  echo "the other workstation was told of a failure:"; grep '^prompt' "$work/err.other"
  failed=$((failed + 1))
fi
written=$(wc -l <"$work/numbers")
if [ "$written" -eq 0 ]; then
  echo "no repair was taken in: the kills tested nothing"
  failed=$((failed + 1))
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
