# A bid bubble popping up over a seat: a round, friendly bloop.
. "$(dirname "$0")/lib.sh"
gen bloop synth 0.12 sine 380:980 fade h 0.004 0.12 0.1
gen over synth 0.1 sine 760:1960 fade h 0.004 0.1 0.09
gen pop synth 0.015 pinknoise vol 0.5 bandpass 1500 1q fade l 0.0005 0.015 0.014
at 0 1.0 bloop
at 0 0.12 over
at 0 0.25 pop
mixdown out
finish out -9
