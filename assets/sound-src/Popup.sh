# A dialog opening: a light rising whoosh with a soft chime on top.
. "$(dirname "$0")/lib.sh"
gen sweep synth 0.16 sine 320:760 fade h 0.03 0.16 0.1
gen air synth 0.18 pinknoise vol 0.5 bandpass 2200 0.7q fade h 0.1 0.18 0.08
gen chime synth 0.35 pluck G5 fade l 0.001 0.35 0.3 vol 0.5 lowpass 7000
at 0 0.55 sweep
at 0 0.25 air
at 0.09 0.4 chime
mixdown out
fx outr out reverb 30 50 40
finish outr -9
