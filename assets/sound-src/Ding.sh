# A spade trumping the trick: a clear little bell.
. "$(dirname "$0")/lib.sh"
gen a synth 0.9 sine E6 fade l 0.001 0.9 0.88
gen b synth 0.5 sine B6 fade l 0.001 0.5 0.49
gen c synth 0.25 sine E7 fade l 0.001 0.25 0.24
gen strike synth 0.8 pluck E6 fade l 0.001 0.8 0.7 vol 0.5 lowpass 7000
at 0 0.5 a
at 0 0.18 b
at 0 0.1 c
at 0 0.5 strike
mixdown out
fx outr out reverb 35 60 50
finish outr -6 0.002 0.08
