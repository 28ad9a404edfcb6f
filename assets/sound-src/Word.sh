# The round-over caption: a two-note chime, falling to rest.
. "$(dirname "$0")/lib.sh"
gen n1 synth 0.8 pluck G5 fade l 0.001 0.8 0.75 vol 0.5 lowpass 7000
gen n2 synth 1.2 pluck C5 fade l 0.001 1.2 1.1 vol 0.5 lowpass 7000
gen b1 synth 0.5 sine G5 fade l 0.001 0.5 0.48
gen b2 synth 0.9 sine C5 fade l 0.001 0.9 0.88
at 0 0.6 n1
at 0 0.15 b1
at 0.18 0.6 n2
at 0.18 0.18 b2
mixdown out
fx outr out reverb 45 50 70
finish outr -6 0.002 0.15
