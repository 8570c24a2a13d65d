// The fettu object with its drifting blobs and the emblem, in hi-colour.
#include "scenes/fettu.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "driver/assets.h"
#include "driver/show.h"
#include "engine3d/renderer.h"
#include "machine/display.h"
#include "scenes/ritual.h"
#include "scenes/scenes.h"

BlobPlace blobPlace(int32_t b, uint32_t t, int32_t row, int32_t position, const int32_t* sine) {
    int32_t half = row >> 5;  // 0 in rows 0..31, 1 in rows 32..63
    uint32_t ub = static_cast<uint32_t>(b);
    // In rows 0..31 half is 0, so the position has no effect; in rows 32..63 it moves all the
    // blobs together by up to 32 pixels each way.
    uint32_t shift = static_cast<uint32_t>(wrapMul(half, position));
    // The multiples of b spread the blobs along the same path. With a Q15 sine peaking at 32767, b
    // = 0, t = 0 and row 0 give x = 127 + 0 + 31 = 158 and y = 0 + 127 + 0 = 127, so the corner is
    // column 304, row 211, below the frame. Such places are normal here; drawBlobs does the
    // clipping.
    int32_t x = (sine[(2 * t + 313 * ub + 256) & 1023] >> 8) + (sine[t & 1023] >> 8) +
                (sine[(247 * shift + 256) & 1023] >> 10);
    int32_t y = (sine[(173 * ub + t) & 1023] >> 8) + (sine[(2 * t + 256) & 1023] >> 8) +
                (sine[(513 * shift) & 1023] >> 10);
    return {146 + x, 84 + y};
}

namespace {

// One row of a blob added with saturation onto the frame, `count` pixels.
void addBlobRow(Rgb565* frame, const Rgb565* blob, int32_t count) {
    int32_t x = 0;
#if defined(__SSE2__)
    // Eight pixels at a time, each channel summed in its own 16-bit lanes and capped.
    const __m128i greenMask = _mm_set1_epi16(63), blueMask = _mm_set1_epi16(31);
    const __m128i redMax = _mm_set1_epi16(31), greenMax = _mm_set1_epi16(63), blueMax = _mm_set1_epi16(31);
    for (; x + 8 <= count; x += 8) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(blob + x));
        // The logical shift brings red down without copying its top bit as a sign. Two channels
        // sum to at most 62, or 126 for green, far below the 16-bit limit, so the signed minimum
        // caps them correctly.
        const __m128i red = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(a, 11), _mm_srli_epi16(b, 11)), redMax);
        const __m128i green = _mm_min_epi16(_mm_add_epi16(_mm_and_si128(_mm_srli_epi16(a, 5), greenMask),
                                                          _mm_and_si128(_mm_srli_epi16(b, 5), greenMask)),
                                            greenMax);
        const __m128i blue =
            _mm_min_epi16(_mm_add_epi16(_mm_and_si128(a, blueMask), _mm_and_si128(b, blueMask)), blueMax);
        // Each channel is capped before packing, so no carry can spill into its neighbour.
        const __m128i sum = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(red, 11), _mm_slli_epi16(green, 5)), blue);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + x), sum);
    }
#endif
    // Takes the pixels that do not fill a group of eight: a row clipped to 30 leaves 6. Without
    // SSE2 it does the whole row.
    for (; x < count; ++x) frame[x] = rgb565AddSaturate(frame[x], blob[x]);
}

}  // namespace

void drawBlobs(Rgb565* frame, const Rgb565* blob, uint32_t t, int32_t row, int32_t position, const int32_t* sine) {
    for (int32_t b = 0; b < 16; ++b) {
        const BlobPlace place = blobPlace(b, t, row, position, sine);
        // The part of the 32x32 square inside the frame.
        const int32_t left = std::max(0, -place.column), right = std::min(32, frameWidth - place.column);
        const int32_t top = std::max(0, -place.row), bottom = std::min(32, frameHeight - place.row);
        // A blob wholly left or right of the frame is dropped here. One wholly above or below
        // needs no test, since top >= bottom leaves the row loop empty. At column -10, left is 10
        // and 22 pixels of each row remain.
        if (left >= right) continue;
        for (int32_t by = top; by < bottom; ++by)
            addBlobRow(frame + (place.row + by) * frameWidth + place.column + left, blob + by * 32 + left,
                       right - left);
    }
}

void prepareFettuScene(Show& show) {
    MemoryBlocks& m = show.memory;
    uint8_t* scratch = m.scratchBuffer;
    readAsset(show.dataDir, "dati\\ritual.raw", {{m.shownPalette, paletteBytes}, {scratch, 1000}});
    // Must run before the next read, which overwrites the emblem's 1000 palette indices in the
    // scratch buffer.
    convertThroughPalette(m.shownPalette, scratch, m.ritualEmblem, 1000);
    readAsset(show.dataDir, "dati\\blob.raw", {{scratch, 1024}});
    for (int i = 0; i < 1024; ++i) m.blobImage[i] = greyToRgb565(scratch[i]);

    Object3D& object = show.fettuObject;
    for (SubObject& mesh : object.meshes) {
        mesh.envMapped = 0;
        mesh.visible = 1;
        mesh.additive = 0;
        mesh.squash = 0;
        mesh.texture16 = m.fettuTexture;
    }
    object.ambient = 32;
    for (SubObject& mesh : object.meshes)
        for (Vertex& v : mesh.vertices) {
            // Replaces the mesh's texture coordinates with ones made from its normal. For Q15
            // components the sum shifted by 10 lies in -64..63.
            v.u = (v.nx + v.ny) >> 10;
            v.v = (v.ny + v.nz) >> 10;
        }
    object.screenCenterY = 100;
    object.outlinePass = 0;
    object.renderMode = 0;
    object.screenCenterX = 160;
    object.viewWidth = 320;
    object.viewHeight = 200;
    object.aspect = 27307;
    // The object must have at least one viewpoint, here and in stepFettuScene. The distance is
    // divided in place, so a second call would shorten it again.
    Viewpoint& view = object.viewpoints[0];
    view.viewDistance = truncToInt32(static_cast<double>(view.viewDistance) / 2.6);
    // Starting offsets that stepFettuScene adds to the tick-driven angles.
    show.fettu.jumpRoll = 513;
    show.fettu.jumpHeading = 153;
    show.fettu.jumpPitch = 351;

    loadRawTexture(show.dataDir, "dati\\textfet.raw", scratch, m.fettuTexture);
}

void drawFettuFrame(Show& show, uint32_t t) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.fettuObject;
    Rgb565* frame = m.hiColorFrame();
    // Both buffers are cleared as the object covers only part of the frame. The blobs come last
    // because they add to whatever is there, so they brighten object and emblem alike.
    std::memset(frame, 0, framePixels * sizeof(Rgb565));
    std::memset(m.depthBuffer, 0, framePixels * sizeof(uint32_t));
    renderObjectAtRest(object, frame, m.depthBuffer, m.sineTable);
    drawRitualEmblem(frame, m.ritualEmblem);
    drawBlobs(frame, m.blobImage, t, show.status.row, show.status.position, m.sineTable);
}

void enterFettuScene(Show& show) {
    FettuScene& jumps = show.fettu;
    // The first frame places its blobs by the polled row and position, so the status must be fresh
    // before stepFettuScene draws.
    pollShowStatus(show);
    storeTickCounter(show.pc, 0);
    jumps.jumpLatch = 0;
}

bool fettuSceneHolds(const Show& show) { return static_cast<uint32_t>(show.status.position) <= 9; }

void stepFettuScene(Show& show) {
    MemoryBlocks& m = show.memory;
    Object3D& object = show.fettuObject;
    FettuScene& jumps = show.fettu;
    // Only drawing and presentation depend on the frame being seen; the jumps and angles below
    // advance regardless, so skipped frames do not change the later course.
    if (!machineFrameUnseen(show.pc)) {
        drawFettuFrame(show, loadTickCounter(show.pc));
        presentHiColorFrame(show.pc, m.hiColorFrame(), show.eightBitOnly);
    }
    pollShowStatus(show);
    // Needs the row just polled, and must precede the angles, which add the jump offsets.
    updateJumps(jumps, show.status.row, true);
    auto t = static_cast<int32_t>(loadTickCounter(show.pc));
    Viewpoint& view = object.viewpoints[0];
    // These angles serve the next frame, as this one is already drawn. The sums wrap at 32 bits
    // instead of overflowing.
    view.heading = wrapAdd(wrapMul(4, t), jumps.jumpHeading);
    view.pitch = wrapAdd(wrapMul(2, t), jumps.jumpPitch);
    view.roll = wrapAdd(wrapMul(2, t), jumps.jumpRoll);
}
