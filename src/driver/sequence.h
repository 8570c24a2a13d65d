// The chain of scenes after the title and their hand-overs.
#pragma once

struct Pc;
struct Show;

// The 64-entry grey ramp shown behind grey hi-colour frames in 8-bit mode.
void setGreyRamp(Pc& pc);

// --start: the index in the chain (0 the title, 1 the picture cube ... 10 the tunnel) of the
// scene that owns an order position; 0 for 16 and above.
int firstSceneForOrder(int order);
// The name of the scene at that index of the chain ("title", "picture cube", ... "tunnel").
const char* chainSceneName(int index);

// Sets the chain to begin with the scene at `firstScene` (0 the title; a later one is entered
// with its display mode set directly).
void startSceneChain(Show& show, int firstScene);
// One step of the chain: the hand-overs and entries due, then one pass of the running scene's
// frame loop and its Escape test. False once the chain has ended (then nothing more is done).
bool stepSceneChain(Show& show);
// Runs the title and then the ten scenes in order, from the scene of --start on. Returns true
// when Escape ended the show.
bool runSceneChain(Show& show);
