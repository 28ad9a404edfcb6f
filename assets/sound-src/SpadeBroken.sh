# Spades are broken: a crisp strike and a low, dramatic minor chord that rings out.
. "$(dirname "$0")/lib.sh"
gen crack synth 0.08 pinknoise vol 0.5 bandpass 2000 0.8q fade l 0.001 0.08 0.075
gen boom synth 0.4 sine 110:55 fade l 0.002 0.4 0.38
i=0
for n in D3 A3 D4 F4 A4; do
    gen s$i synth 1.6 pluck $n fade l 0.002 1.6 1.5 vol 0.5 lowpass 7000
    i=$((i + 1))
done
gen bell synth 1.0 sine D6 fade l 0.001 1.0 0.98
at 0 0.5 crack
at 0 0.7 boom
at 0.01 0.5 s0
at 0.02 0.45 s1
at 0.03 0.45 s2
at 0.04 0.4 s3
at 0.05 0.4 s4
at 0.02 0.12 bell
mixdown out
fx outr out reverb 50 50 70
finish outr -4 0.001 0.2
