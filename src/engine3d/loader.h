// The .3dr object loader: chunk search, integer conversion, centring, scaling and viewpoints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine3d/object3d.h"

// Returns the offset of the first chunk at `offset` or after it whose id is `id`, reading a chunk
// header at `offset` itself. Returns bytes.size() when the search reaches the end of the buffer
// without finding the id (a header cut by the end, or a length that jumps past it, ends it too).
// A chunk found may still be cut short by the end: the caller checks its length.
// The largest .3dr file the show reads: 255 meshes and 255 viewpoints (the header's byte counts),
// 2^20 vertices (a position and a normal, 24 bytes) and 2^20 faces (12 bytes) in all, which is 16
// of each for every pixel of a 320x200 frame, the chunk headers of all of them, and 1 MiB for the
// header chunk and the chunks the loader skips. A larger file is refused unread.
constexpr size_t object3DLargestFileBytes =
    (size_t{1} << 20) * (24 + 12) + 255 * (12 + 12 + 8) + 255 * (8 + 32) + (size_t{1} << 20);

size_t findChunk(std::span<const uint8_t> bytes, uint32_t id, size_t offset);

// Fills `object` from the bytes of a .3dr file, centred on its bounding-box middle and scaled so
// that its longest half-axis is `size` (every caller passes 512; 0 leaves it unscaled). `path` is
// only used in messages. Throws StartupError naming the file and the fault when the file is
// damaged (a missing chunk, a count or length that does not fit, a face index not below the
// vertex count, no mesh, no viewpoint); `object` is then left unspecified.
void loadObject3D(const std::string& path, std::span<const uint8_t> fileBytes, Object3D& object,
                  int32_t size);
