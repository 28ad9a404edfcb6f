# The table's music: a gentle, unhurried loop of soft plucked arpeggios over a warm pad and a quiet bass,
# eight bars at 72 beats a minute (Cmaj7 Am7 Dm7 G7 Cmaj7 Am7 Fmaj7 G), kept some 5 dB under the sound
# effects. The reverb tail of the last bar is folded back onto the first, so the loop joins without a gap.
. "$(dirname "$0")/lib.sh"
BEAT=0.8333
BAR=3.3333
# one bar per line: pad notes (4) | arpeggio notes (8 eighths) | bass root
BARS='C4 E4 G4 B4|C5 G5 B5 E6 G5 B5 E6 G5|C2
A3 C4 E4 G4|A4 E5 G5 C6 E5 G5 C6 E5|A1
D4 F4 A4 C5|D5 A5 C6 F6 A5 C6 F6 A5|D2
G3 B3 D4 F4|G4 D5 F5 B5 D5 F5 B5 D5|G1
C4 E4 G4 B4|E5 G5 B5 E6 B5 G5 E5 C5|C2
A3 C4 E4 G4|E5 A5 C6 E6 C6 A5 E5 C5|A1
F3 A3 C4 E4|F5 A5 C6 E6 C6 A5 F5 C5|F1
G3 B3 D4 G4|G5 B5 D6 G5 F5 D5 B4 D5|G1'
EIGHTH=0.41667

bar=0
echo "$BARS" | while IFS='|' read -r pad arp bass; do
    # each bar is rendered on its own (pad, eight plucks, two bass notes) with room for its tail
    set -- $pad
    chord "pad$bar" sine 4.3 0.9 1.6 "$@"
    at 0 0.5 "pad$bar"
    i=0
    for n in $arp; do
        gen "a$bar$i" synth 1.6 pluck "$n" fade l 0.002 1.6 1.5 vol 0.5 lowpass 5000
        # a slight swing and a softer off-beat keep it from sounding mechanical
        case $i in
        0) t=0; v=0.42 ;;
        1) t=0.43; v=0.30 ;;
        2) t=0.8333; v=0.36 ;;
        3) t=1.26; v=0.28 ;;
        4) t=1.6667; v=0.38 ;;
        5) t=2.09; v=0.28 ;;
        6) t=2.5; v=0.34 ;;
        *) t=2.93; v=0.27 ;;
        esac
        at "$t" "$v" "a$bar$i"
        i=$((i + 1))
    done
    gen "b$bar" synth 2.2 pluck "$bass" fade l 0.005 2.2 2.0 vol 0.5 lowpass 600
    at 0 0.7 "b$bar"
    at 1.6667 0.5 "b$bar"
    mixdown "bar$bar"
    echo "$bar" >"$TMP/bars"
    bar=$((bar + 1))
done
# place the bars on the timeline (the loop above ran in a subshell, so count again)
N=0
PARTS=""
bar=0
while [ -f "$TMP/bar$bar.wav" ]; do
    at "$(echo "$bar $BAR" | awk '{printf "%.4f", $1 * $2}')" 1 "bar$bar"
    bar=$((bar + 1))
done
mixdown song
fx wet song reverb 40 60 80 100 10 0
LOOP=$(echo "$bar $BAR" | awk '{printf "%.4f", $1 * $2}')
"$SOX" -q "$TMP/wet.wav" $F "$TMP/body.wav" trim 0 "$LOOP"
"$SOX" -q "$TMP/wet.wav" $F "$TMP/tail.wav" trim "$LOOP"
"$SOX" -q -m -v 1 "$TMP/body.wav" -v 1 "$TMP/tail.wav" $F "$TMP/loop.wav"
finish loop -13 0.005 0.005
