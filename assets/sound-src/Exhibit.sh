# The seats presented at the start of a match: a warm strummed chord.
. "$(dirname "$0")/lib.sh"
i=0
for n in C3 G3 C4 E4 G4 C5; do
    gen s$i synth 1.6 pluck $n fade l 0.002 1.6 1.5 vol 0.5 lowpass 7000
    i=$((i + 1))
done
chord pad sine 1.4 0.3 0.9 C4 E4 G4
at 0 0.6 s0
at 0.035 0.55 s1
at 0.07 0.5 s2
at 0.105 0.5 s3
at 0.14 0.45 s4
at 0.175 0.45 s5
at 0.05 0.4 pad
mixdown out
fx outr out reverb 45 50 70
finish outr -5 0.002 0.2
