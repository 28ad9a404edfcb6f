# The hand turned face up: a quick fan of cards sliding over each other.
. "$(dirname "$0")/lib.sh"
gen slide synth 0.32 pinknoise vol 0.5 bandpass 1800 0.9q fade h 0.12 0.32 0.18
i=0
for f in 2000 2200 2400 2550 2700 2850 3000 3150; do
    gen c$i synth 0.03 pinknoise vol 0.5 bandpass $f 1.6q fade l 0.001 0.03 0.028
    i=$((i + 1))
done
at 0 0.35 slide
at 0.02 0.9 c0
at 0.055 0.85 c1
at 0.088 0.85 c2
at 0.118 0.8 c3
at 0.146 0.8 c4
at 0.172 0.75 c5
at 0.196 0.7 c6
at 0.218 0.65 c7
mixdown out
finish out -6
