// Obtains the show's memory blocks in table order and names each by what it holds.
#include "driver/memory.h"

// Holds the byte sizes of the show's blocks and hands out typed pointers to zeroed storage of
// those sizes. Position is the only link between the two: the entry at index i becomes p[i] in
// obtainMemoryBlocks, so a change of order here must be matched there. The storage vector owns the
// bytes, and the named pointers are views that live as long as it does.
const size_t memoryBlockSizes[41] = {
    307200, 256000, 65536,  128000, 128000, 128000, 128000, 131072, 131072, 131072, 131072,
    64000,  65536,  1024,   128000, 12000,  65536,  65536,  64768,  2000,   2048,   131072,
    131072, 131072, 131072, 64000,  64000,  28800,  65536,  64000,  64000,  65536,  600000,
    256,    1024,   640,    768,    768,    768,    4096,   2048};

MemoryBlocks obtainMemoryBlocks() {
    MemoryBlocks m;
    std::vector<uint8_t*> p;
    for (size_t size : memoryBlockSizes) {
        // Zeroed storage keeps runs reproducible even where the show reads before it writes.
        m.storage.push_back(zeroedBytes(size));
        m.sizes.push_back(size);
        // The raw pointer stays valid when storage grows or m is moved to the caller, because only
        // the owning pointers move, not the blocks.
        p.push_back(m.storage.back().get());
    }
    auto rgb = [](uint8_t* b) { return reinterpret_cast<Rgb565*>(b); };
    m.backBuffer = p[0];
    // 256000 bytes make 64000 entries of four bytes, one for each pixel of a 320x200 frame.
    m.depthBuffer = reinterpret_cast<uint32_t*>(p[1]);
    m.scratchBuffer = p[2];
    m.lickPicture = rgb(p[3]);
    m.shotPicture = rgb(p[4]);
    m.bitePicture = rgb(p[5]);
    m.titlePicture = rgb(p[6]);
    for (int i = 0; i < 4; ++i) m.cubeTextures[i] = rgb(p[7 + i]);
    m.objectLayer = p[11];
    m.rimbTexture = p[12];
    m.cornerSprite = p[13];
    m.creditsImages = p[14];
    m.mapGrid = reinterpret_cast<GridPoint*>(p[15]);
    m.planeTexture = p[16];
    m.tubeTexture = p[17];
    m.stillPicture = p[18];
    m.ritualEmblem = rgb(p[19]);
    m.blobImage = rgb(p[20]);
    m.fettuTexture = rgb(p[21]);
    for (int i = 0; i < 3; ++i) m.scenaTextures[i] = rgb(p[22 + i]);
    m.maidPicture = p[25];
    m.maidTurned = p[26];
    m.greetsFrames = p[27];
    m.stellaTexture = p[28];
    m.rayAngleTable = p[29];
    m.tunnelPicture = p[30];
    m.tunnelTexture = p[31];
    m.tunnelTable = p[32];
    m.bubbleSmall = p[33];
    m.bubbleLarge = p[34];
    m.bubbles = reinterpret_cast<Bubble*>(p[35]);
    m.shownPalette = p[36];
    m.greetsPalette = p[37];
    m.tunnelPalette = p[38];
    m.sineTable = reinterpret_cast<int32_t*>(p[39]);
    m.cubeTable = reinterpret_cast<int32_t*>(p[40]);
    return m;
}
