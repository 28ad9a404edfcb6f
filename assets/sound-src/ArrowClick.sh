# A softer, lower tick for arrows and page turns.
. "$(dirname "$0")/lib.sh"
gen tick synth 0.04 sine 1200 fade l 0.0008 0.04 0.038
gen knock synth 0.04 sine 480:330 fade l 0.001 0.04 0.038
at 0 0.3 tick
at 0 0.8 knock
mixdown out
finish out -10
