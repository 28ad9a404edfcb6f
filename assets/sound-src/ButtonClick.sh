# A button tap: a short, rounded wooden tick.
. "$(dirname "$0")/lib.sh"
gen tick synth 0.05 sine 1750 fade l 0.0008 0.05 0.048
gen knock synth 0.04 sine 620:420 fade l 0.001 0.04 0.038
gen grain synth 0.012 pinknoise vol 0.5 bandpass 3000 1q fade l 0.0005 0.012 0.011
at 0 0.35 tick
at 0 0.8 knock
at 0 0.3 grain
mixdown out
finish out -8
