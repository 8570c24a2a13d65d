// The 41 memory blocks the show obtains at start-up, each of its exact size, named by contents.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/pixels.h"
#include "base/zeroed.h"

struct GridPoint;
struct Bubble;

struct MemoryBlocks {
    // Storage of every block, in table order; nothing is released before the end of the show.
    std::vector<ZeroedBytes> storage;
    std::vector<size_t> sizes;

    uint8_t* backBuffer = nullptr;          //  1: 307200, the work frame (HiColorFrame or IndexedFrame)
    uint32_t* depthBuffer = nullptr;        //  2: 64000 inverse depths
    uint8_t* scratchBuffer = nullptr;       //  3: 65536
    Rgb565* lickPicture = nullptr;          //  4: 320x200 Rgb565
    Rgb565* shotPicture = nullptr;          //  5
    Rgb565* bitePicture = nullptr;          //  6
    Rgb565* titlePicture = nullptr;         //  7
    Rgb565* cubeTextures[4] = {};           //  8..11: text1..text4, 256x256 Rgb565
    uint8_t* objectLayer = nullptr;         // 12: 64000, rimb render target
    uint8_t* rimbTexture = nullptr;         // 13: 65536 noise texture
    uint8_t* cornerSprite = nullptr;        // 14: 1024 (zampa.raw)
    uint8_t* creditsImages = nullptr;       // 15: 128000 (creds.raw)
    GridPoint* mapGrid = nullptr;           // 16: 12000, 40x25 grid points
    uint8_t* planeTexture = nullptr;        // 17: 65536 (text.raw pixels)
    uint8_t* tubeTexture = nullptr;         // 18: 65536 (croc.raw pixels)
    uint8_t* stillPicture = nullptr;        // 19: 64768 (sdru.raw: palette, then pixels)
    Rgb565* ritualEmblem = nullptr;         // 20: 2000, 40x25 Rgb565
    Rgb565* blobImage = nullptr;            // 21: 2048, 32x32 Rgb565
    Rgb565* fettuTexture = nullptr;         // 22: 131072
    Rgb565* scenaTextures[3] = {};          // 23..25: sctext1..sctext3
    uint8_t* maidPicture = nullptr;         // 26: 64000
    uint8_t* maidTurned = nullptr;          // 27: 64000
    uint8_t* greetsFrames = nullptr;        // 28: 28800
    uint8_t* stellaTexture = nullptr;       // 29: 65536 noise texture
    uint8_t* rayAngleTable = nullptr;       // 30: 64000
    uint8_t* tunnelPicture = nullptr;       // 31: 64000
    uint8_t* tunnelTexture = nullptr;       // 32: 65536 noise texture
    uint8_t* tunnelTable = nullptr;         // 33: 600000, 500x300 entries of 4 bytes
    uint8_t* bubbleSmall = nullptr;         // 34: 256
    uint8_t* bubbleLarge = nullptr;         // 35: 1024 (bolla.raw)
    Bubble* bubbles = nullptr;              // 36: 640, 16 records
    uint8_t* shownPalette = nullptr;        // 37: 768
    uint8_t* greetsPalette = nullptr;       // 38: 768
    uint8_t* tunnelPalette = nullptr;       // 39: 768
    int32_t* sineTable = nullptr;           // 40: 4096
    int32_t* cubeTable = nullptr;           // 41: 2048

    Rgb565* hiColorFrame() const { return reinterpret_cast<Rgb565*>(backBuffer); }
    uint8_t* indexedFrame() const { return backBuffer; }
};

// Sizes in bytes of the 41 blocks, in table order.
extern const size_t memoryBlockSizes[41];

// Obtains the 41 blocks in table order. Their contents start zeroed (the show clears what it needs).
MemoryBlocks obtainMemoryBlocks();
