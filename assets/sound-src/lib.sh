# Shared helpers of the sound recipes. A recipe is run as:  sh <Recipe>.sh OUTPUT TMPDIR
# (SOX may name the sox binary). Intermediate pieces are 32-bit float so that mixing never clips;
# every recipe ends with `finish`, which normalises the peak, adds short fades and writes 16-bit audio.
set -eu
OUT=$1
TMP=$2
SOX=${SOX:-sox}
rm -rf "$TMP"
mkdir -p "$TMP"
RATE=44100
F="-r $RATE -c 1 -e floating-point -b 32"
PARTS=""
N=0

# gen NAME EFFECTS...: a piece made from nothing by sox effects (synth ...), kept as $TMP/NAME.wav
gen() {
    name=$1
    shift
    "$SOX" -q -n $F "$TMP/$name.wav" "$@" gain -10
}

# fx NAME SRC EFFECTS...: a piece made by running effects over another piece
fx() {
    name=$1
    src=$2
    shift 2
    "$SOX" -q "$TMP/$src.wav" $F "$TMP/$name.wav" gain -n -9 "$@"
}

# at SECONDS GAIN PIECE: places a piece on the timeline (gain as a linear factor)
at() {
    N=$((N + 1))
    "$SOX" -q "$TMP/$3.wav" $F "$TMP/_at$N.wav" pad "$1" 0
    PARTS="$PARTS -v $2 $TMP/_at$N.wav"
}

# mixdown NAME: mixes every placed piece into one and clears the timeline
mixdown() {
    "$SOX" -q -n $F "$TMP/_silence.wav" trim 0 0.01
    "$SOX" -q -m -v 1 "$TMP/_silence.wav" $PARTS $F "$TMP/$1.wav"
    PARTS=""
    N=0
}

# chord NAME WAVE DURATION FADE_IN FADE_OUT NOTE...: a held chord of two or more notes
chord() {
    cname=$1
    wave=$2
    dur=$3
    cin=$4
    cout=$5
    shift 5
    cargs=""
    k=0
    for note in "$@"; do
        gen "_c$cname$k" synth "$dur" "$wave" "$note" fade h "$cin" "$dur" "$cout"
        cargs="$cargs -v 0.3 $TMP/_c$cname$k.wav"
        k=$((k + 1))
    done
    "$SOX" -q -m $cargs $F "$TMP/$cname.wav"
}

# finish PIECE PEAK_DB [FADE_IN FADE_OUT]: normalise, fade the ends, write OUTPUT
finish() {
    fin=${3:-0.003}
    fout=${4:-0.02}
    "$SOX" -q "$TMP/$1.wav" $F "$TMP/_final.wav" highpass 40
    case "$OUT" in
    *.mp3) enc="-C 160" ;;
    *) enc="-b 16" ;;
    esac
    "$SOX" -q "$TMP/_final.wav" -r $RATE -c 1 $enc "$OUT" gain -n "$2" fade q "$fin" -0 "$fout"
    rm -rf "$TMP"
}
