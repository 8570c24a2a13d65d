// The tunnel scene's building blocks: the polar table, the bubbles, the palette steps and the passes.
#pragma once
#include <cstdint>

struct Bubble;
struct Show;

constexpr int tunnelTableWidth = 500;
constexpr int tunnelTableHeight = 300;

// One entry of the 500x300 table; entries are 4 bytes apart, the fourth byte unused.
struct TunnelEntry {
    uint8_t along, around, light;
};
inline TunnelEntry tunnelEntry(const uint8_t* table, int column, int row) {
    const uint8_t* e = table + 4 * (row * tunnelTableWidth + column);
    return {e[0], e[1], e[2]};
}

// Fills the 600000-byte table: one quadrant computed, each entry stored four times by symmetry.
void buildTunnelTable(uint8_t* table);
// The 16x16 bubble: each pixel the mean of a 2x2 square of the 32x32 one.
void buildBubbleSmall(const uint8_t* bubbleLarge, uint8_t* bubbleSmall);
// The 16 records with their constant fields (phase, size, serial, image).
void initBubbles(Bubble* bubbles);

// The end fade: lowers every byte of the palette by (row >> 1) - 16 (floor 0) when position is
// 15 and row is past 32; the darkening accumulates.
void fadeTunnelPalette(uint8_t* palette, int32_t position, int32_t row);
// The shown palette: a copy, or 63 - value for every byte when syncInfo is exactly 1.
void makeShownPalette(const uint8_t* palette, int32_t syncInfo, uint8_t* shown);
// Moves and projects the bubbles for tick t, then sorts them nearest first.
void moveBubbles(Bubble* bubbles, uint32_t t, const int32_t* sineTable);
// Brightens the frame's 127 pixels under each bubble, nearest first, never reaching 255.
void drawBubbles(const Bubble* bubbles, const uint8_t* bubbleSmall, const uint8_t* bubbleLarge,
                 uint8_t* frame);
// Textures every 255 pixel of the frame from the table and the noise texture.
void fillTunnel(uint8_t* frame, const uint8_t* table, const uint8_t* texture, uint32_t t,
                uint8_t textureShift, const int32_t* sineTable);
// The frame without its palette and presentation: the picture, the bubbles and the tunnel for tick t.
void drawTunnelFrame(Show& show, uint32_t t);
