// Per-scene state kept across frames; each scene's unit owns the meaning of its record.
#pragma once
#include <cstdint>

#include "engine3d/object3d.h"

struct CubeScene {
    const Rgb565* currentPicture = nullptr;
};

struct RimbScene {
    Viewpoint viewpoint{};  // the 28-byte viewpoint the set-up gives the rimb object
    int32_t bouncePosition = 0;
    int32_t bounceVelocity = 0;
    int32_t bounceHeight = 0;
};

struct PlanesScene {
    int32_t creditImage = 0;
    float depthOffset = 0.0f;
    float sideOffset = 0.0f;
};

struct FettuScene {
    int32_t jumpHeading = 153;
    int32_t jumpPitch = 351;
    int32_t jumpRoll = 513;
    int32_t jumpLatch = 0;
};

struct ScenaScene {
    LightSource sceneLight{};
};

struct StellaScene {
    int32_t baseDistance = 0;
    uint32_t greetsDepthLimit = 0;
    int32_t greetsOffset = 0;
};

struct TunnelScene {
    uint8_t textureShift = 0;
};
