# The hint button: a quick, bright sparkle of three rising notes.
. "$(dirname "$0")/lib.sh"
gen n1 synth 0.4 pluck C6 fade l 0.001 0.4 0.38 vol 0.5 lowpass 7000
gen n2 synth 0.4 pluck E6 fade l 0.001 0.4 0.38 vol 0.5 lowpass 7000
gen n3 synth 0.6 pluck G6 fade l 0.001 0.6 0.58 vol 0.5 lowpass 7000
gen glint synth 0.3 sine C7 fade l 0.001 0.3 0.29
at 0 0.7 n1
at 0.06 0.7 n2
at 0.12 0.8 n3
at 0.12 0.12 glint
mixdown out
fx outr out reverb 40 50 60
finish outr -7 0.002 0.1
