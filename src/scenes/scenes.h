// The scenes of the show: one preparation (at start-up) and one frame loop each.
// A frame loop returns true when Escape was pressed (the show then shuts down).
#pragma once

struct Show;

bool runTitleScene(Show& show);  // reads head.raw when it starts

void prepareCubeScene(Show& show);
bool runCubeScene(Show& show);

void prepareRimbScene(Show& show);
bool runRimbScene(Show& show);

bool runBarScene(Show& show);

bool runPlanesScene(Show& show);

bool runStillScene(Show& show);

bool runTubeScene(Show& show);

void prepareFettuScene(Show& show);
bool runFettuScene(Show& show);

void prepareScenaScene(Show& show);
bool runScenaScene(Show& show);

void prepareStellaScene(Show& show);
bool runStellaScene(Show& show);

void prepareTunnelScene(Show& show);
bool runTunnelScene(Show& show);
