# One card flicked off the deck while dealing: short, bright and light.
. "$(dirname "$0")/lib.sh"
gen flick synth 0.045 pinknoise vol 0.5 bandpass 2600 1.3q fade l 0.0015 0.045 0.042
gen snap synth 0.02 whitenoise vol 0.5 highpass 5000 fade l 0.0005 0.02 0.019
gen tap synth 0.035 sine 260:160 fade l 0.001 0.035 0.033
at 0 2.6 flick
at 0.012 0.7 snap
at 0.004 0.25 tap
mixdown out
finish out -7
