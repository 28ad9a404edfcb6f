# The round result sliding in: a soft whoosh that lands on a bright chord.
. "$(dirname "$0")/lib.sh"
gen air synth 0.35 pinknoise vol 0.5 bandpass 1600 0.6q fade h 0.25 0.35 0.1
gen sweep synth 0.3 sine 300:900 fade h 0.2 0.3 0.1
i=0
for n in C5 E5 G5 C6; do
    gen s$i synth 1.0 pluck $n fade l 0.002 1.0 0.95 vol 0.5 lowpass 7000
    i=$((i + 1))
done
at 0 0.3 air
at 0 0.25 sweep
at 0.3 0.5 s0
at 0.32 0.45 s1
at 0.34 0.45 s2
at 0.36 0.4 s3
mixdown out
fx outr out reverb 40 50 60
finish outr -6 0.01 0.15
