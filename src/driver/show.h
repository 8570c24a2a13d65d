// The show as one value: the emulated PC it runs on, its memory blocks, objects, options, music
// status and scene states.
#pragma once
#include <cstdint>
#include <string>

#include "driver/memory.h"
#include "engine3d/object3d.h"
#include "machine/display.h"
#include "machine/host.h"
#include "scenes/scene_states.h"

// Where the chain of scenes stands between two steps.
struct ChainState {
    int scene = 0;         // the scene running now
    bool entered = false;  // its entry has been made
    bool ended = false;    // the last scene's condition failed, or Escape was pressed
    bool escaped = false;  // Escape ended it
};

struct Show {
    Pc pc;  // the emulated PC: display, keyboard, clock and timer
    MemoryBlocks memory;
    bool eightBitOnly = false;          // option "m": mode 13h only, hi-colour shown as grey
    bool configurationRequest = false;  // option "s": sound set-up screen
    std::string dataDir = ".";          // folder that holds dati
    MusicStatus status;                 // the last poll; every loop test reads it
    int moduleHandle = 0;
    int playHandle = 0;
    uint16_t hiColorMode = 0xFFFF;
    uint16_t titleMode = 0xFFFF;
    // The tunnel and ray-angle tables and the three noise textures are built (by prepareShow,
    // beside the file reading); the scenes' preparations then leave them as they are.
    bool tablesBuilt = false;

    Object3D cubeObject;    // dati\cubi.3dr
    Object3D rimbObject;    // dati\rimb.3dr
    Object3D fettuObject;   // dati\fettu.3dr
    Object3D scenaObject;   // dati\scena.3dr
    Object3D stellaObject;  // dati\stella.3dr

    CubeScene cube;
    RimbScene rimb;
    PlanesScene planes;
    FettuScene fettu;
    ScenaScene scena;
    StellaScene stella;
    TunnelScene tunnel;

    ChainState chain;
};

// Polls the music into show.status (every scene's poll goes through here).
void pollShowStatus(Show& show);
