// The scenes of the show: one preparation (at start-up) and one frame loop each, as three steps:
// the entry (the hand-over work before the loop), the loop's condition, and one pass of the loop
// up to its Escape test, which the chain makes after each pass.
#pragma once

struct Show;

// One scene's frame loop as its entry, its condition and one pass.
struct SceneSteps {
    void (*enter)(Show&);
    bool (*holds)(const Show&);
    void (*step)(Show&);
};
// The whole frame loop of a scene: its entry, then passes while it holds, each followed by the
// Escape test. Returns true when Escape was pressed (the show then shuts down).
bool runScene(Show& show, const SceneSteps& scene);

void enterTitleScene(Show& show);  // reads head.raw
bool titleSceneHolds(const Show& show);
void stepTitleScene(Show& show);

void prepareCubeScene(Show& show);
void enterCubeScene(Show& show);
bool cubeSceneHolds(const Show& show);
void stepCubeScene(Show& show);

void prepareRimbScene(Show& show);
void buildRimbTexture(Show& show);  // the noise texture; prepareRimbScene builds it unless tablesBuilt
void enterRimbScene(Show& show);
bool rimbSceneHolds(const Show& show);
void stepRimbScene(Show& show);

void enterBarScene(Show& show);
bool barSceneHolds(const Show& show);
void stepBarScene(Show& show);

void enterPlanesScene(Show& show);
bool planesSceneHolds(const Show& show);
void stepPlanesScene(Show& show);

void enterStillScene(Show& show);
bool stillSceneHolds(const Show& show);
void stepStillScene(Show& show);

void enterTubeScene(Show& show);
bool tubeSceneHolds(const Show& show);
void stepTubeScene(Show& show);

void prepareFettuScene(Show& show);
void enterFettuScene(Show& show);
bool fettuSceneHolds(const Show& show);
void stepFettuScene(Show& show);

void prepareScenaScene(Show& show);
void enterScenaScene(Show& show);
bool scenaSceneHolds(const Show& show);
void stepScenaScene(Show& show);

void prepareStellaScene(Show& show);
void buildStellaTables(Show& show);  // the ray-angle table and the noise texture, as above
void enterStellaScene(Show& show);
bool stellaSceneHolds(const Show& show);
void stepStellaScene(Show& show);

void prepareTunnelScene(Show& show);
void buildTunnelTables(Show& show);  // the tunnel table and the noise texture, as above
void enterTunnelScene(Show& show);
bool tunnelSceneHolds(const Show& show);
void stepTunnelScene(Show& show);
