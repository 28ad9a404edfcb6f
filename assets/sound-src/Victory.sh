# The match won: a bright rising fanfare that settles on a full major chord.
. "$(dirname "$0")/lib.sh"
# brass-like voice: a soft sawtooth, rounded by a low-pass filter
brass() { gen $1 synth $2 sawtooth $3 vol 0.5 lowpass 2200 fade h 0.02 $2 0.08; }
brass b1 0.16 G4
brass b2 0.16 C5
brass b3 0.16 E5
brass b4 1.4 G5
i=0
for n in C4 G4 C5 E5 G5 C6; do
    gen s$i synth 1.8 pluck $n fade l 0.002 1.8 1.7 vol 0.5 lowpass 7000
    i=$((i + 1))
done
chord pad sine 1.5 0.1 1.0 C4 E4 G4 C5
at 0 0.4 b1
at 0.15 0.4 b2
at 0.3 0.4 b3
at 0.45 0.4 b4
at 0.45 0.5 s0
at 0.47 0.45 s1
at 0.49 0.45 s2
at 0.51 0.4 s3
at 0.53 0.4 s4
at 0.55 0.35 s5
at 0.45 0.33 pad
mixdown out
fx outr out reverb 45 50 70
finish outr -3 0.005 0.3
