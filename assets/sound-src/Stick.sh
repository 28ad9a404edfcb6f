# A result bar stamped into place: a short, soft thud.
. "$(dirname "$0")/lib.sh"
gen thud synth 0.18 sine 130:60 fade l 0.002 0.18 0.17
gen felt synth 0.08 pinknoise vol 0.5 lowpass 1200 fade l 0.001 0.08 0.075
gen click synth 0.02 pinknoise vol 0.5 bandpass 2500 1q fade l 0.0005 0.02 0.019
at 0 1.0 thud
at 0 0.6 felt
at 0 0.2 click
mixdown out
finish out -5 0.001 0.04
