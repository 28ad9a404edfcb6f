#!/usr/bin/env bash
# The display goes away under a running game: the game must save, say so and end promptly.
# Usage: display_loss_test.sh SPADES SPADES_CLI
set -u
spades="$1"
cli="$2"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIPPED: Xvfb is not installed"
  exit 0
fi
work=$(mktemp -d)
cleanup() {
  [ -n "${game:-}" ] && kill -9 "$game" 2>/dev/null
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 540x1200x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
if [ ! -s "$work/display" ]; then
  echo "SKIPPED: Xvfb did not start"
  exit 0
fi
export DISPLAY=":$(cat "$work/display")"
SDL_AUDIODRIVER=dummy "$spades" --data-dir "$work/data" --autoplay >"$work/game.log" 2>&1 &
game=$!
# Let it reach the table and play a little.
for _ in $(seq 200); do grep -q "first frame" "$work/game.log" && break; sleep 0.1; done
sleep 3
kill "$server"
wait "$server" 2>/dev/null
server=
# A game that hangs in the exit handlers would never end: give it plenty of time, then fail.
status=
for _ in $(seq 300); do
  if ! kill -0 "$game" 2>/dev/null; then
    wait "$game"
    status=$?
    break
  fi
  sleep 0.1
done
if [ -z "$status" ]; then
  echo "FAILED: the game is still running 30 s after its display went away"
  cat "$work/game.log"
  exit 1
fi
game=
if [ "$status" -ne 3 ]; then
  echo "FAILED: exit status $status, expected 3"
  cat "$work/game.log"
  exit 1
fi
if ! grep -q "The connection to the display was lost: saving and quitting" "$work/game.log"; then
  echo "FAILED: no clear line about the lost display"
  cat "$work/game.log"
  exit 1
fi
if ! grep -q "The connection to the display was lost" "$work"/data/Log/Log*; then
  echo "FAILED: the daily log does not say why the game ended"
  exit 1
fi
# The saved document is still readable.
if ! "$cli" doc --data-dir "$work/data" >"$work/doc.json" 2>"$work/doc.err"; then
  echo "FAILED: the saved document cannot be read after the display went away"
  cat "$work/doc.err"
  exit 1
fi
grep -q '"game"' "$work/doc.json" || { echo "FAILED: the document has no game record"; exit 1; }
echo "The game saved and ended with status 3 after its display went away"
