# A dialog closing: the same whoosh falling away.
. "$(dirname "$0")/lib.sh"
gen sweep synth 0.14 sine 720:300 fade h 0.01 0.14 0.11
gen air synth 0.15 pinknoise vol 0.5 bandpass 1800 0.7q fade h 0.03 0.15 0.12
at 0 0.6 sweep
at 0 0.25 air
mixdown out
fx outr out reverb 25 50 30
finish outr -10
