# Experience gained: an upward sparkle of five notes.
. "$(dirname "$0")/lib.sh"
i=0
for n in C6 D6 E6 G6 C7; do
    gen n$i synth 0.45 pluck $n fade l 0.001 0.45 0.43 vol 0.5 lowpass 7000
    i=$((i + 1))
done
at 0 0.6 n0
at 0.05 0.6 n1
at 0.1 0.6 n2
at 0.15 0.6 n3
at 0.2 0.7 n4
mixdown out
fx outr out reverb 40 50 60
finish outr -8 0.002 0.12
