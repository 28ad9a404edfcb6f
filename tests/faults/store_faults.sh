#!/usr/bin/env bash
# Plays the faults of the saved game's store against spades-cli and checks that each ends in a clear
# message and a non-zero exit where the game could not keep the player's progress, that no good store is
# ever set aside, and that the statistics count every finished match exactly once:
#   busy store (a rollback-journal store with an active reader), two processes on one data folder, a
#   store that is a symbolic link, documents with damaged seats and extreme numbers, a full disk and a
#   read-only data folder (on a small tmpfs; needs root and permission to mount, else those parts are
#   skipped with a message; a read-only folder is also made by permissions when not root).
# Usage: store_faults.sh SPADES_CLI
set -u
CLI="${1:?usage: store_faults.sh SPADES_CLI}"
WORK="$(mktemp -d /tmp/spades-faults-XXXXXX)"
MOUNTED=""
passed=0
failed=0
skipped=0

cleanup() {
  if [ -n "$MOUNTED" ]; then umount "$MOUNTED" 2>/dev/null || umount -l "$MOUNTED" 2>/dev/null; fi
  chmod -R u+w "$WORK" 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

say() { printf '%s\n' "$*"; }
check() { # check DESCRIPTION COMMAND...
  local what="$1"
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    say "FAIL: $what"
    [ -f "$WORK/last.err" ] && sed 's/^/    stderr: /' "$WORK/last.err" | head -5
  fi
}
skip() {
  skipped=$((skipped + 1))
  say "SKIP: $*"
}

# play DIR ARGS...: runs `play --data-dir DIR ARGS`; exit code in $rc, output in last.out / last.err.
play() {
  local dir="$1"
  shift
  "$CLI" play --data-dir "$dir" "$@" >"$WORK/last.out" 2>"$WORK/last.err"
  rc=$?
}
games() { "$CLI" stats --data-dir "$1" 2>/dev/null | awk '/Games played:/ { print $3; exit }'; }
kept_stores() { find "$1" -maxdepth 1 -name 'prefs.sqlite.unreadable-*' 2>/dev/null | wc -l; }
kept_texts() { find "$1" -maxdepth 1 -name '_________.dat.unreadable-*.txt' 2>/dev/null | wc -l; }
err_has() { grep -q -- "$1" "$WORK/last.err"; }
is() { [ "$1" = "$2" ]; }
rc_is() { [ "$rc" = "$1" ]; }
rc_not() { [ "$rc" != "$1" ]; }

# Writes a store the way an earlier version left it (rollback journal) holding the document of a file.
write_store() { # write_store STORE DOCUMENT_FILE [wal]
  python3 - "$1" "$2" "${3:-delete}" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("PRAGMA journal_mode=" + sys.argv[3])
db.execute("CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID")
db.execute("INSERT OR REPLACE INTO prefs VALUES ('_________.dat', ?)", (open(sys.argv[2], encoding="utf-8").read(),))
db.commit()
db.close()
EOF
}

start=$SECONDS

# ---- a base folder with two finished matches: its document feeds the other parts
BASE="$WORK/base"
play "$BASE" --seed 1 --matches 2
check "base: two matches play" rc_is 0
check "base: two games counted" is "$(games "$BASE")" 2
"$CLI" doc --data-dir "$BASE" >"$WORK/base.json" 2>/dev/null

# ---- busy store: a reader holds a rollback-journal store; the switch to the write-ahead log waits
BUSY="$WORK/busy"
mkdir -p "$BUSY"
write_store "$BUSY/prefs.sqlite" "$WORK/base.json"
hold() { # hold STORE SECONDS: a reader in a transaction, in the background
  python3 -c "import sqlite3,time,sys
db=sqlite3.connect(sys.argv[1], isolation_level=None); db.execute('BEGIN'); db.execute('SELECT count(*) FROM prefs').fetchall()
open(sys.argv[1]+'.held','w').close(); time.sleep(float(sys.argv[2])); db.execute('COMMIT')" "$1" "$2" &
  holder=$!
  for _ in $(seq 100); do [ -f "$1.held" ] && break; sleep 0.05; done
  rm -f "$1.held"
}
hold "$BUSY/prefs.sqlite" 3
play "$BUSY" --seed 2 --matches 1
wait "$holder"
check "busy 3 s: waited for and played" rc_is 0
check "busy 3 s: nothing set aside" is "$(kept_stores "$BUSY")" 0
check "busy 3 s: 2 + 1 games" is "$(games "$BUSY")" 3
BUSY2="$WORK/busy-long"
mkdir -p "$BUSY2"
write_store "$BUSY2/prefs.sqlite" "$WORK/base.json"
hold "$BUSY2/prefs.sqlite" 25
play "$BUSY2" --seed 2 --matches 1
busy_rc=$rc
wait "$holder"
rc=$busy_rc
check "busy 25 s: exits 3" rc_is 3
check "busy 25 s: says busy" err_has "busy"
check "busy 25 s: nothing set aside" is "$(kept_stores "$BUSY2")" 0
play "$BUSY2" --seed 2 --matches 1
check "busy 25 s: plays once free" rc_is 0
check "busy 25 s: 2 + 1 games" is "$(games "$BUSY2")" 3

# ---- two processes on one folder: one is refused, every match of the other counts once
TWO="$WORK/two"
"$CLI" play --data-dir "$TWO" --seed 3 --matches 20 >/dev/null 2>"$WORK/two-a.err" &
first=$!
for _ in $(seq 200); do [ -f "$TWO/spades.lock" ] && break; sleep 0.01; done
"$CLI" play --data-dir "$TWO" --seed 4 --matches 20 >/dev/null 2>"$WORK/two-b.err"
second_rc=$?
wait "$first"
first_rc=$?
rc=$second_rc
cp "$WORK/two-b.err" "$WORK/last.err"
check "two processes: the first plays" is "$first_rc" 0
check "two processes: the second exits 4" rc_is 4
check "two processes: the second says the folder is in use" err_has "in use by another Spades process (pid $first)"
check "two processes: 20 games, not 24 or 40" is "$(games "$TWO")" 20

# ---- a store that is a link, dangling or to a real store elsewhere: never followed
LINK="$WORK/link"
mkdir -p "$LINK" "$WORK/elsewhere"
ln -s "$WORK/nowhere/prefs.sqlite" "$LINK/prefs.sqlite"
play "$LINK" --matches 1
check "dangling link: exits 3" rc_is 3
check "dangling link: says so" err_has "symbolic link"
check "dangling link: nothing made outside the folder" test ! -e "$WORK/nowhere"
check "dangling link: the link is left" test -L "$LINK/prefs.sqlite"
cp "$BASE/prefs.sqlite" "$WORK/elsewhere/prefs.sqlite"
before="$(cksum <"$WORK/elsewhere/prefs.sqlite")"
rm "$LINK/prefs.sqlite"
ln -s "$WORK/elsewhere/prefs.sqlite" "$LINK/prefs.sqlite"
play "$LINK" --matches 1
check "link to a store: exits 3" rc_is 3
check "link to a store: the store it names is untouched" is "$(cksum <"$WORK/elsewhere/prefs.sqlite")" "$before"

# ---- damaged and extreme documents: mended with an error line, the original kept, nothing endless
damage() { # damage NAME PYTHON_EXPRESSION_ON_d
  local dir="$WORK/doc-$1"
  mkdir -p "$dir"
  python3 - "$WORK/base.json" "$dir/in.json" "$2" <<'EOF'
import json, sys
d = json.load(open(sys.argv[1], encoding="utf-8"))
M = 2**31 - 1
exec(sys.argv[3])
open(sys.argv[2], "w", encoding="utf-8").write(json.dumps(d, separators=(",", ":"), ensure_ascii=False))
EOF
  write_store "$dir/prefs.sqlite" "$dir/in.json" wal
  rm -f "$dir/in.json"
  local before
  before="$(games "$dir")"
  play "$dir" --seed 5 --matches 1
  check "document $1: plays to its end" rc_is 0
  check "document $1: says what was mended" err_has "Saved data mended"
  check "document $1: keeps the original text" is "$(kept_texts "$dir")" 1
  check "document $1: counted once, never negative" is "$(games "$dir")" "$((before + 1))"
  check "document $1: a sane count" test "$before" -ge 0
}
damage no-seats 'd["game"]["Players"] = []'
damage seats-not-a-list 'd["game"]["Players"] = 5'
damage three-seats 'd["game"]["Players"].pop()'
damage counters-at-int-max 'd["game"].update(Won=M, Lost=M, Rounds=M, TotalScore=M); d["TotalMatch"] = M'
damage counters-at-int-min 'd["game"].update(Won=-M-1, HighScore=-M-1); d["TotalRound"] = -M-1'
damage match-point-int-max 'd["MatchPoint"] = M; d["game"]["match"].update(State=4, MatchPoint=M)'
damage scores-int-min 'd["game"]["match"]["State"] = 4; [t.update(MatchScore=-M-1) for t in d["game"]["match"]["Teams"]]'
damage table-card-80 'd["game"]["match"]["State"] = 2; d["game"]["Players"][3]["TableCard"] = 80'
damage huge-nickname 'd["Nickname"] = "n" * (5 << 20)'
big="$(find "$WORK/doc-huge-nickname" -name prefs.sqlite -size +1024k | wc -l)"
check "document huge-nickname: saves no 5 MB name any more" is "$("$CLI" doc --data-dir "$WORK/doc-huge-nickname" | wc -c | awk '{ print ($1 < 65536) }')" 1
wal_kb="$(du -k "$WORK/doc-huge-nickname/prefs.sqlite-wal" 2>/dev/null | cut -f1)"
say "note: after the 5 MB name the write-ahead log holds ${wal_kb:-0} KB (the store file ${big} over 1 MB)"

# ---- full disk and read-only folder on a small tmpfs (root only)
SMALL="$WORK/small"
mkdir -p "$SMALL"
if [ "$(id -u)" = 0 ] && mount -t tmpfs -o size=3m tmpfs "$SMALL" 2>/dev/null; then
  MOUNTED="$SMALL"
  FULL="$SMALL/data"
  play "$FULL" --seed 6 --matches 1
  check "full disk: the first match plays" rc_is 0
  dd if=/dev/zero of="$SMALL/filler" bs=4k 2>/dev/null
  play "$FULL" --seed 7 --matches 2
  check "full disk: exits non-zero" rc_not 0
  check "full disk: says the disk is full" err_has "disk full\|could not be saved\|cannot be opened"
  check "full disk: nothing set aside" is "$(kept_stores "$FULL")" 0
  counted="$(games "$FULL")"
  check "full disk: the first game is kept" test "${counted:-0}" -ge 1
  rm -f "$SMALL/filler"
  play "$FULL" --seed 7 --matches 2
  check "full disk freed: plays again" rc_is 0
  check "full disk freed: each match counted once" is "$(games "$FULL")" "$((counted + 2))"

  mount -o remount,ro "$SMALL"
  play "$FULL" --seed 8 --matches 1
  check "read-only folder: exits non-zero" rc_not 0
  check "read-only folder: says it is read-only" err_has "read-only\|could not be saved\|cannot be opened"
  "$CLI" doc --data-dir "$FULL" >/dev/null 2>"$WORK/last.err"
  rc=$?
  check "read-only folder: doc still reads the store" rc_is 0
  check "read-only folder: stats still read the store" is "$(games "$FULL")" "$((counted + 2))"
  mount -o remount,rw "$SMALL"
  play "$FULL" --seed 8 --matches 1
  check "read-only folder writable again: plays" rc_is 0
  check "read-only folder writable again: counted once" is "$(games "$FULL")" "$((counted + 3))"
else
  skip "full disk and read-only tmpfs: a small tmpfs cannot be mounted here (needs root and mount permission)"
  if [ "$(id -u)" != 0 ]; then
    RO="$WORK/readonly"
    play "$RO" --seed 8 --matches 1
    chmod a-w "$RO"
    play "$RO" --seed 8 --matches 1
    check "read-only folder: exits non-zero" rc_not 0
    "$CLI" doc --data-dir "$RO" >/dev/null 2>"$WORK/last.err"
    rc=$?
    check "read-only folder: doc still reads the store" rc_is 0
    check "read-only folder: stats still read the store" is "$(games "$RO")" 1
    chmod u+w "$RO"
  fi
fi

# ---- no good store was set aside anywhere
check "no store set aside in any part" is "$(find "$WORK" -name 'prefs.sqlite.unreadable-*' | wc -l)" 0

say "store faults: $passed checks passed, $failed failed, $skipped parts skipped in $((SECONDS - start)) s"
[ "$failed" = 0 ]
