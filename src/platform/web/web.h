// What the web page's platform offers the rest of src/platform: yielding to the browser, the
// Web Audio output latency, and the page's notices (frames made, the show's end).
#pragma once
#include <cstdint>

// Hands the browser its turn for about `milliseconds` (0: at once, after its pending work).
void webYield(int milliseconds);
// The delay from the audio context to the loudspeaker (base and output latency), in seconds.
double webAudioOutputLatency();
// Tells the page that the show has ended with this status.
void webShowEnded(int status);
