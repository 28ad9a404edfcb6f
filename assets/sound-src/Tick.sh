# A countdown's last seconds: a soft wooden clock tick (not part of AudioConfig; Sounds/Tick.wav).
. "$(dirname "$0")/lib.sh"
gen wood synth 0.06 sine 1100:900 fade l 0.0008 0.06 0.058
gen body synth 0.05 sine 520:380 fade l 0.001 0.05 0.048
gen grain synth 0.01 pinknoise vol 0.5 bandpass 3500 1q fade l 0.0005 0.01 0.009
at 0 0.5 wood
at 0 0.8 body
at 0 0.4 grain
mixdown out
finish out -10 0.001 0.02
