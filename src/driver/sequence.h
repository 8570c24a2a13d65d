// The chain of scenes after the title and their hand-overs.
#pragma once

struct Show;

// The 64-entry grey ramp shown behind grey hi-colour frames in 8-bit mode.
void setGreyRamp();

// Runs the title and then the ten scenes in order. Returns true when Escape ended the show.
bool runSceneChain(Show& show);
