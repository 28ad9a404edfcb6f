# A score counting up: a tiny, coin-like tick.
. "$(dirname "$0")/lib.sh"
gen a synth 0.12 pluck A6 fade l 0.001 0.12 0.11 vol 0.5 lowpass 7000
gen b synth 0.08 sine E7 fade l 0.001 0.08 0.075
at 0 0.8 a
at 0 0.15 b
mixdown out
finish out -10 0.001 0.03
