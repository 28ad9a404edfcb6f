# The match lost: a gentle falling phrase that ends on a soft minor chord.
. "$(dirname "$0")/lib.sh"
voice() { gen $1 synth $2 sawtooth $3 vol 0.5 lowpass 1200 fade h 0.03 $2 0.12; }
voice v1 0.32 G4
voice v2 0.32 F4
voice v3 0.32 E4
voice v4 1.2 D4
i=0
for n in D3 A3 D4 F4; do
    gen s$i synth 1.6 pluck $n fade l 0.002 1.6 1.5 vol 0.5 lowpass 7000
    i=$((i + 1))
done
at 0 0.3 v1
at 0.3 0.3 v2
at 0.6 0.3 v3
at 0.9 0.32 v4
at 0.9 0.45 s0
at 0.93 0.4 s1
at 0.96 0.4 s2
at 0.99 0.35 s3
mixdown out
fx outr out reverb 50 50 70
finish outr -5 0.005 0.3
