// The chain of scenes after the title and their hand-overs.
#pragma once

struct Pc;
struct Show;

// The 64-entry grey ramp shown behind grey hi-colour frames in 8-bit mode.
void setGreyRamp(Pc& pc);

// Sets the chain to begin with the title.
void startSceneChain(Show& show);
// One step of the chain: the hand-overs and entries due, then one pass of the running scene's
// frame loop and its Escape test. False once the chain has ended (then nothing more is done).
bool stepSceneChain(Show& show);
// Runs the title and then the ten scenes in order. Returns true when Escape ended the show.
bool runSceneChain(Show& show);
