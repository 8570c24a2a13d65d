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

// The angle offsets of the fettu object, which the scena scene goes on from.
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

// One bubble of the tunnel scene: ten 32-bit fields, 40 bytes (16 of them fill their block).
struct Bubble {
    int32_t swingX;  // horizontal offset numerator
    int32_t riseY;   // vertical offset numerator
    int32_t depth;   // projection divisor, never 0; greater is farther
    int32_t screenX, screenY;  // centre on screen
    int32_t gain;    // 16.16 brightness factor
    int32_t phase;   // offset into the sine table
    int32_t size;    // 16 or 32
    int32_t serial;  // 0..15, travels with the record through the sort
    int32_t image;   // 0: bubbleSmall, 1: bubbleLarge
};
static_assert(sizeof(Bubble) == 40, "16 bubbles fill a 640-byte block");
constexpr int bubbleCount = 16;

struct TunnelScene {
    uint8_t textureShift = 0;
};
