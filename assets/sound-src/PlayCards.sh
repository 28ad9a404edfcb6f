# A card laid on the felt: a soft papery slap with a little body under it.
. "$(dirname "$0")/lib.sh"
gen slap synth 0.09 pinknoise vol 0.5 bandpass 1400 1.1q fade l 0.001 0.09 0.085
gen air synth 0.05 whitenoise vol 0.5 highpass 4000 fade l 0.001 0.05 0.048
gen body synth 0.07 sine 150:85 fade l 0.002 0.07 0.065
at 0 3.0 slap
at 0 0.6 air
at 0.003 0.45 body
mixdown out
finish out -4
