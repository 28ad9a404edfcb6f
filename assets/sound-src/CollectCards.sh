# A finished trick swept off the table: a soft swish ending in a gentle stack.
. "$(dirname "$0")/lib.sh"
gen swish synth 0.3 pinknoise vol 0.5 bandpass 1100 0.8q fade h 0.14 0.3 0.16
gen hiss synth 0.22 whitenoise vol 0.5 bandpass 3800 1q fade h 0.1 0.22 0.12
gen stack synth 0.06 pinknoise vol 0.5 bandpass 900 1.2q fade l 0.001 0.06 0.055
gen stack2 synth 0.05 pinknoise vol 0.5 bandpass 1300 1.2q fade l 0.001 0.05 0.045
at 0 0.7 swish
at 0.04 0.25 hiss
at 0.26 0.8 stack
at 0.3 0.5 stack2
mixdown out
finish out -6
