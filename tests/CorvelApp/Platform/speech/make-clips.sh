#!/bin/sh
# Remakes the recogniser tests' clips: flite's kal16 voice, 16 kHz mono 16-bit,
# with a little silence around each phrase as a microphone would give it.
set -eu
cd "$(dirname "$0")"
make_clip() {
    flite -voice kal16 -t "$2" -o "$1.tmp.wav"
    sox "$1.tmp.wav" -r 16000 -c 1 -b 16 "$1.wav" pad 0.3 0.8
    rm -f "$1.tmp.wav"
}
make_clip wake "hey pemble"
make_clip near-miss "hey pebble"
make_clip timer "set a timer for twenty five minutes"
make_clip wake-timer "hey pemble set a timer for twenty five minutes"
# The same with the short pause a comma gives: the keyphrase then scores far
# above the wake threshold wherever the clip falls on the recogniser's 10 ms
# frames, which the live tests need (their clip lands at any sample offset).
make_clip wake-pause-timer "hey pemble, set a timer for twenty five minutes"
# A name the recogniser's dictionary lacks.
make_clip wake-quelby "hey quelby"
