// The scenes of the show: one preparation (at start-up) and one frame loop each.
// A frame loop returns true when Escape was pressed (the show then shuts down).
#pragma once

struct Show;

bool runTitleScene(Show& show);  // reads head.raw when it starts

void prepareCubeScene(Show& show);
bool runCubeScene(Show& show);

void prepareRimbScene(Show& show);
void buildRimbTexture(Show& show);  // the noise texture; prepareRimbScene builds it unless tablesBuilt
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
void buildStellaTables(Show& show);  // the ray-angle table and the noise texture, as above
bool runStellaScene(Show& show);

void prepareTunnelScene(Show& show);
void buildTunnelTables(Show& show);  // the tunnel table and the noise texture, as above
bool runTunnelScene(Show& show);
