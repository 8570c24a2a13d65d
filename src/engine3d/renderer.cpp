// Renders an object: view matrix, vertex pass, outline pass, near-plane split, projection, fillers.
#include "engine3d/renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/arith.h"
#include "driver/tables.h"
#include "engine3d/face_split.h"
#include "engine3d/fillers.h"
#include "engine3d/transform.h"
#include "study/frame_record.h"

namespace {

constexpr int32_t nearDepth = nearPlaneDepth;
constexpr int32_t nearViewZ = nearPlaneViewZ;
constexpr int32_t outlineDepthOffset = 100;
constexpr int32_t outlineAspect = 27307;

// Signed division truncating toward zero that wraps -2147483648 / -1 instead of faulting.
inline int32_t divide(int32_t dividend, int32_t divisor) {
    if (divisor == -1) return static_cast<int32_t>(0u - static_cast<uint32_t>(dividend));
    return dividend / divisor;
}

inline int32_t shiftLeft(int32_t value, int bits) {
    return static_cast<int32_t>(static_cast<uint32_t>(value) << bits);
}

#if !defined(__SSE2__)
inline int32_t dot3(int32_t a, int32_t b, int32_t c, int32_t x, int32_t y, int32_t z) {
    return wrapAdd(wrapAdd(wrapMul(a, x), wrapMul(b, y)), wrapMul(c, z));
}
#endif

struct Frame {
    void* pixels;
    uint32_t* depthBuffer;
    int32_t viewWidth, viewHeight;
};

// Calls `body` with the painter of the object's render mode: a callable that draws the three
// corners it is given with that mode's filler. Chosen once per mesh, so that no face asks which
// filler it goes to. Render modes past 4 draw nothing.
template <typename Body>
void withPainter(const Object3D& object, const SubObject& mesh, const Frame& frame, Body body) {
    switch (object.renderMode) {
        case 0:
            body([&](const ScreenVertex* s) {
                fillTextured(mesh.texture16, static_cast<Rgb565*>(frame.pixels), frame.depthBuffer, s, mesh.additive,
                             frame.viewWidth, frame.viewHeight);
            });
            break;
        case 1:
            body([&](const ScreenVertex* s) {
                fillTexturedLit(mesh.texture16, static_cast<Rgb565*>(frame.pixels), frame.depthBuffer, s,
                                *object.lightSource, frame.viewWidth, frame.viewHeight);
            });
            break;
        case 2:
            body([&](const ScreenVertex* s) {
                fillTexturedIndexed(mesh.texture8, static_cast<uint8_t*>(frame.pixels), frame.depthBuffer, s,
                                    frame.viewWidth, frame.viewHeight);
            });
            break;
        case 3:
            body([&](const ScreenVertex* s) {
                fillGouraud(static_cast<Rgb565*>(frame.pixels), frame.depthBuffer, s, *object.lightSource,
                            frame.viewWidth, frame.viewHeight);
            });
            break;
        case 4:
            body([&](const ScreenVertex* s) {
                fillSilhouette(static_cast<uint8_t*>(frame.pixels), s, frame.viewWidth, frame.viewHeight);
            });
            break;
        default:
            break;
    }
}

// Projects the three slots, applies the rejection test and hands the triangle to the filler.
template <typename Paint>
void projectAndDraw(const Object3D& object, const Frame& frame, const ProjectedVertex* slots, Paint& paint) {
    ScreenVertex s[3];
    for (int i = 0; i < 3; ++i)
        s[i] = projectCorner(slots[i], object.screenCenterX, object.screenCenterY, object.aspect);
    if (rejectedCorners(s, frame.viewWidth, frame.viewHeight)) return;
    paint(s);
}

// Whether a mesh can be drawn in the object's render mode: the filler's texture or light exists.
bool drawable(const Object3D& object, const SubObject& mesh) {
    switch (object.renderMode) {
        case 0: return mesh.texture16 != nullptr;
        case 1: return mesh.texture16 != nullptr && object.lightSource != nullptr;
        case 2: return mesh.texture8 != nullptr;
        case 3: return object.lightSource != nullptr;
        default: return true;
    }
}

// The vertices a pass reads: the working copy, or for an object at rest the loaded vertices.
const std::vector<Vertex>& sourceVertices(const SubObject& mesh, bool atRest) {
    return atRest ? mesh.vertices : mesh.workVertices;
}

size_t vertexLimit(const SubObject& mesh, bool atRest) {
    return std::min({static_cast<size_t>(mesh.vertexCount), sourceVertices(mesh, atRest).size(),
                     mesh.projVertices.size()});
}

size_t faceLimit(const SubObject& mesh) {
    return std::min(static_cast<size_t>(mesh.faceCount), mesh.faces.size());
}

bool faceInRange(const Face& f, size_t vertices) {
    return f.a < vertices && f.b < vertices && f.c < vertices;
}

#if defined(__SSE2__)
// The view matrix times (w - viewpoint) with dot3's wrap-around, in vector registers: the low 32
// bits of an unsigned 64-bit product, and of a sum of such products, are those of the signed
// 32-bit products and sums. Each 64-bit lane holds one coefficient of a row in its low half:
// `forXZ[k]` the coefficients of component k for x (lane 0) and z (lane 1), `forY[k]` that for y.
struct ViewRows {
    __m128i forXZ[3], forY[3], eye;
    void apply(const Vertex& w, int32_t& x, int32_t& y, int32_t& z) const {
        const __m128i d = _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&w.x)), eye);
        const __m128i d0 = _mm_shuffle_epi32(d, _MM_SHUFFLE(0, 0, 0, 0));
        const __m128i d1 = _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128i d2 = _mm_shuffle_epi32(d, _MM_SHUFFLE(2, 2, 2, 2));
        const __m128i sumXZ = _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(forXZ[0], d0), _mm_mul_epu32(forXZ[1], d1)),
                                            _mm_mul_epu32(forXZ[2], d2));
        const __m128i sumY = _mm_add_epi64(_mm_add_epi64(_mm_mul_epu32(forY[0], d0), _mm_mul_epu32(forY[1], d1)),
                                           _mm_mul_epu32(forY[2], d2));
        x = _mm_cvtsi128_si32(sumXZ);
        z = _mm_cvtsi128_si32(_mm_srli_si128(sumXZ, 8));
        y = _mm_cvtsi128_si32(sumY);
    }
};

ViewRows viewRows(const int32_t (&r)[9], const Viewpoint& vp) {
    ViewRows rows;
    for (int k = 0; k < 3; ++k) {
        rows.forXZ[k] = _mm_setr_epi32(r[k], 0, r[6 + k], 0);
        rows.forY[k] = _mm_setr_epi32(r[3 + k], 0, 0, 0);
    }
    rows.eye = _mm_setr_epi32(vp.x, vp.y, vp.z, 0);
    return rows;
}
#endif

void vertexPass(Object3D& object, SubObject& mesh, const int32_t (&r)[9], const Viewpoint& vp,
                const int32_t* sineTable, bool atRest) {
    if (mesh.projVertices.size() < mesh.vertexCount) mesh.projVertices.resize(mesh.vertexCount);
    const size_t count = vertexLimit(mesh, atRest);
    const Vertex* source = sourceVertices(mesh, atRest).data();
    const bool squashed = mesh.squash != 0 && mesh.squashPhase > 105;
    const int32_t squashFactor =
        sineTable[static_cast<uint32_t>(wrapAdd(991, -wrapMul(7, mesh.squashPhase))) & 1023];
    const bool lit = (object.renderMode & 1) == 1 && object.lightSource != nullptr;
    const int32_t numerator = shiftLeft(object.extent, 17);
    // The light and the ambient level in locals: the stores of the loop could otherwise alias them.
    const LightSource light = lit ? *object.lightSource : LightSource{};
    const int32_t ambient = object.ambient;
#if defined(__SSE2__)
    const ViewRows rows = viewRows(r, vp);
#endif
    for (size_t j = 0; j < count; ++j) {
        const Vertex& w = source[j];
        ProjectedVertex& p = mesh.projVertices[j];
#if defined(__SSE2__)
        int32_t x, y, z;
        rows.apply(w, x, y, z);
#else
        const int32_t dx = wrapAdd(w.x, -vp.x), dy = wrapAdd(w.y, -vp.y), dz = wrapAdd(w.z, -vp.z);
        const int32_t x = dot3(r[0], r[1], r[2], dx, dy, dz);
        int32_t y = dot3(r[3], r[4], r[5], dx, dy, dz);
        const int32_t z = dot3(r[6], r[7], r[8], dx, dy, dz);
#endif
        if (squashed) y = mul15(y, squashFactor);
        p.viewX = x;
        p.viewY = y;
        int32_t depth = wrapAdd(z >> 15, vp.viewDistance);
        if (depth == 0) depth = -1;
        p.viewZ = shiftLeft(depth, 15);
        p.invDepth = divide(numerator, depth);
        if (mesh.envMapped == 1) {
            p.u = w.ny >> 9;  // u from ny, v from nx: the swap is kept on purpose
            p.v = w.nx >> 9;
        } else {
            p.u = w.u;
            p.v = w.v;
        }
        if (lit) {
            const int32_t level =
                wrapAdd(wrapAdd(mul15(light.dirX, w.nx), mul15(light.dirY, w.ny)), mul15(light.dirZ, w.nz)) >> 7;
            p.intensity = level <= ambient ? ambient : std::min(level, 255);
        }
    }
}

// Screen corners of the mesh's vertices that lie at depth 10 or beyond, made once per mesh and
// shared by every unclipped face that uses them (projectCorner of the same vertex gives the same
// corner each time). `flags` holds one bit per side of the view the corner lies beyond (left,
// right, top, bottom), or only `nearBit` for a vertex nearer than depth 10, whose faces go
// through the clipper. `position` repeats px and py for the back-face test.
constexpr uint8_t nearBit = 16;

// Face indices without a test per face: when every index of the mesh lies below the power of two
// `span` at or above the vertex count, the flags run on to `span` entries, those past the last
// vertex holding `outOfRangeBit`, and a face with such a corner is left out as faceInRange would
// leave it. Otherwise (a damaged mesh) each face is tested.
constexpr uint8_t outOfRangeBit = 32;

// The power of two at or above `count` when every face index lies below it, else 0.
static_assert(sizeof(Face) == 3 * sizeof(uint32_t), "the face array is read as its index words");
size_t indexSpan(const SubObject& mesh, size_t count) {
    const size_t faces = faceLimit(mesh);
    if (count == 0 || count > (size_t{1} << 31)) return 0;
    size_t span = 1;
    while (span < count) span <<= 1;
    // The union of the bits of every index, 16 bytes at a time: the indices are the 32-bit words
    // of the face array, so the union of its words in each of the four lanes covers them all.
    const auto* bytes = reinterpret_cast<const unsigned char*>(mesh.faces.data());
    const size_t words = faces * 3;
    size_t w = 0;
    uint32_t bits = 0;
#if defined(__SSE2__)
    auto load = [&](size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 4 * at)); };
    __m128i lanes = _mm_setzero_si128(), more = _mm_setzero_si128();
    for (; w + 16 <= words; w += 16) {
        lanes = _mm_or_si128(lanes, _mm_or_si128(load(w), load(w + 4)));
        more = _mm_or_si128(more, _mm_or_si128(load(w + 8), load(w + 12)));
    }
    for (; w + 4 <= words; w += 4) lanes = _mm_or_si128(lanes, load(w));
    lanes = _mm_or_si128(lanes, more);
    lanes = _mm_or_si128(lanes, _mm_srli_si128(lanes, 8));
    lanes = _mm_or_si128(lanes, _mm_srli_si128(lanes, 4));
    bits = static_cast<uint32_t>(_mm_cvtsi128_si32(lanes));
#endif
    for (; w < words; ++w) {
        uint32_t word;
        std::memcpy(&word, bytes + 4 * w, sizeof word);
        bits |= word;
    }
    return bits < span ? span : 0;
}

// Sizes the flags for `span` entries (at least `count`) and marks those past the last vertex.
void markPastLastVertex(std::vector<uint8_t>& flags, size_t count, size_t span) {
    const size_t entries = std::max(count, span);
    if (flags.size() < entries) flags.resize(entries);
    std::fill(flags.begin() + static_cast<std::ptrdiff_t>(count), flags.begin() + static_cast<std::ptrdiff_t>(entries),
              outOfRangeBit);
}

struct CornerCache {
    std::vector<ScreenVertex> corners;
    std::vector<uint8_t> flags;
    std::vector<int64_t> position;  // px in the low half, py in the high half
};

inline int32_t columnOf(int64_t position) { return static_cast<int32_t>(static_cast<uint32_t>(position)); }
inline int32_t rowOf(int64_t position) { return static_cast<int32_t>(static_cast<uint64_t>(position) >> 32); }

// The flags and the packed position of the corner (px, py): a bit for each side of the view it
// lies beyond (px < 0, px >= width, py < 0, py >= height: bits 0 to 3), and px in the low half, py
// in the high half. With SSE2 the four comparisons are two of two lanes, and their sign bits the
// flags.
inline void placeCorner(int32_t px, int32_t py, const Frame& frame, uint8_t& flags, int64_t& position) {
#if defined(__SSE2__) && defined(__x86_64__)
    const __m128i at = _mm_unpacklo_epi32(_mm_cvtsi32_si128(px), _mm_cvtsi32_si128(py));  // px, py
    const __m128i before = _mm_cmpgt_epi32(_mm_setzero_si128(), at);                         // px < 0, py < 0
    const __m128i within = _mm_cmpgt_epi32(_mm_setr_epi32(frame.viewWidth, frame.viewHeight, 0, 0), at);
    const __m128i beyond = _mm_xor_si128(within, _mm_set1_epi32(-1));  // px >= width, py >= height
    // px < 0, px >= width, py < 0, py >= height: bits 0 to 3.
    flags = static_cast<uint8_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_unpacklo_epi32(before, beyond))));
    position = _mm_cvtsi128_si64(at);
#else
    flags = static_cast<uint8_t>((px < 0 ? 1 : 0) | (px >= frame.viewWidth ? 2 : 0) | (py < 0 ? 4 : 0) |
                                 (py >= frame.viewHeight ? 8 : 0));
    position = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(py)) << 32) | static_cast<uint32_t>(px));
#endif
}

void fillCornerCache(CornerCache& cache, const Object3D& object, const SubObject& mesh,
                     const Frame& frame, size_t count) {
    if (cache.corners.size() < count) {
        cache.corners.resize(count);
        cache.position.resize(count);
    }
    if (cache.flags.size() < count) cache.flags.resize(count);
    const ProjectedVertex* projected = mesh.projVertices.data();
    ScreenVertex* corners = cache.corners.data();
    uint8_t* flags = cache.flags.data();
    int64_t* position = cache.position.data();
    const int32_t centerX = object.screenCenterX, centerY = object.screenCenterY, aspect = object.aspect;
    for (size_t j = 0; j < count; ++j) {
        if (projected[j].viewZ < nearViewZ) {
            flags[j] = nearBit;
            continue;
        }
        // projectCorner inlined: with a divisor of at least 10 the quotients need no guard for -1.
        // The corner is written field by field from registers: a copy through a stack record, or
        // reading the corner back, stalls on store forwarding.
        const ProjectedVertex& p = projected[j];
        const int32_t depth = p.viewZ >> 15;
        const int32_t qx = p.viewX / depth, qy = p.viewY / depth;
        const int32_t px = wrapAdd(qx >> 8, centerX);
        const int32_t py = aspect == 0 ? wrapAdd(qy >> 8, centerY) : wrapAdd(mul15(shiftLeft(qy, 7), aspect) >> 15, centerY);
        ScreenVertex& s = corners[j];
        s.px = px;
        s.py = py;
        s.pz = depth;
        s.invDepth = p.invDepth;
        s.u = p.u;
        s.v = p.v;
        s.intensity = p.intensity;
        placeCorner(px, py, frame, flags[j], position[j]);
    }
}

// The main pass's faces; `checked`: each face's indices are tested against the vertex count,
// otherwise the flags past the last vertex leave out a face that reaches beyond it.
template <bool checked, typename Paint>
void drawFaces(const Object3D& object, const SubObject& mesh, const Frame& frame, const CornerCache& cache,
               size_t faces, size_t count, Paint& paint) {
    const int32_t extent = object.extent;
    const ProjectedVertex* projected = mesh.projVertices.data();
    const ScreenVertex* corners = cache.corners.data();
    const uint8_t* flags = cache.flags.data();
    const int64_t* position = cache.position.data();
    const Face* faceList = mesh.faces.data();
    for (size_t i = 0; i < faces; ++i) {
        const Face f = faceList[i];
        if (checked && !faceInRange(f, count)) continue;
        const uint8_t fa = flags[f.a], fb = flags[f.b], fc = flags[f.c];
        const uint8_t any = fa | fb | fc;
        if ((any & (nearBit | outOfRangeBit)) == 0) {
            // No corner is clipped: the slots keep the face's order. A triangle wholly beyond one
            // side of the view, or a back face, draws nothing in any filler.
            if ((fa & fb & fc) != 0) continue;
            const int64_t p0 = position[f.a], p1 = position[f.b], p2 = position[f.c];
            const int32_t x0 = columnOf(p0), y0 = rowOf(p0), x1 = columnOf(p1), y1 = rowOf(p1);
            const int32_t x2 = columnOf(p2), y2 = rowOf(p2);
            if (!frontFacing(x0, y0, x1, y1, x2, y2)) continue;
            const ScreenVertex s[3] = {corners[f.a], corners[f.b], corners[f.c]};
            paint(s);
            continue;
        }
        if (!checked && (any & outOfRangeBit) != 0) continue;
        ProjectedVertex slot[3] = {projected[f.a], projected[f.b], projected[f.c]};
        splitAtNearPlane(slot, extent, [&](const ProjectedVertex* slots) { projectAndDraw(object, frame, slots, paint); });
    }
}

void mainPass(const Object3D& object, const SubObject& mesh, const Frame& frame, size_t count, size_t span) {
    const size_t faces = faceLimit(mesh);
    thread_local CornerCache cache;
    fillCornerCache(cache, object, mesh, frame, count);
    if (span != 0) markPastLastVertex(cache.flags, count, span);
    withPainter(object, mesh, frame, [&](auto paint) {
        if (span != 0)
            drawFaces<false>(object, mesh, frame, cache, faces, count, paint);
        else
            drawFaces<true>(object, mesh, frame, cache, faces, count, paint);
    });
}

// The outline pass's faces, with or without a test of each face's indices (as drawFaces).
template <bool checked>
void outlineFaces(const SubObject& mesh, const Frame& frame, const uint8_t* flags, const int64_t* position,
                  size_t faces, size_t count) {
    const Face* faceList = mesh.faces.data();
    ScreenVertex s[3] = {};  // the silhouette filler reads only px and py, set for each face
    for (size_t i = 0; i < faces; ++i) {
        const Face f = faceList[i];
        if (checked && !faceInRange(f, count)) continue;
        const uint8_t fa = flags[f.a], fb = flags[f.b], fc = flags[f.c];
        if (((fa | fb | fc) & (nearBit | outOfRangeBit)) != 0 || (fa & fb & fc) != 0) continue;
        const int64_t p[3] = {position[f.a], position[f.b], position[f.c]};
        if (!frontFacing(columnOf(p[0]), rowOf(p[0]), columnOf(p[1]), rowOf(p[1]), columnOf(p[2]), rowOf(p[2])))
            continue;
        for (int k = 0; k < 3; ++k) {
            s[k].px = columnOf(p[k]);
            s[k].py = rowOf(p[k]);
        }
        fillSilhouette(static_cast<uint8_t*>(frame.pixels), s, frame.viewWidth, frame.viewHeight);
    }
}

// The outline pass projects each vertex once, 100 units nearer and with the fixed aspect; a face
// with a corner at depth 100 or nearer draws no silhouette.
void outlinePass(const Object3D& object, const SubObject& mesh, const Frame& frame, size_t count, size_t span) {
    const size_t faces = faceLimit(mesh);
    thread_local CornerCache cache;
    if (cache.flags.size() < count) cache.flags.resize(count);
    if (cache.position.size() < count) cache.position.resize(count);
    const ProjectedVertex* projected = mesh.projVertices.data();
    uint8_t* flags = cache.flags.data();
    int64_t* position = cache.position.data();
    const int32_t centerX = object.screenCenterX, centerY = object.screenCenterY;
    for (size_t j = 0; j < count; ++j) {
        const ProjectedVertex& p = projected[j];
        const int32_t depth = wrapAdd(p.viewZ >> 15, -outlineDepthOffset);
        if (depth <= 0) {
            flags[j] = nearBit;
            continue;
        }
        // A divisor of at least 1: the quotients need no guard for -1.
        const int32_t px = wrapAdd((p.viewX >> 8) / depth, centerX);
        const int32_t py = wrapAdd(mul15(shiftLeft(p.viewY / depth, 7), outlineAspect) >> 15, centerY);
        placeCorner(px, py, frame, flags[j], position[j]);
    }
    if (span != 0) {
        markPastLastVertex(cache.flags, count, span);
        flags = cache.flags.data();
        outlineFaces<false>(mesh, frame, flags, position, faces, count);
    } else {
        outlineFaces<true>(mesh, frame, flags, position, faces, count);
    }
}

}  // namespace

ScreenVertex projectCorner(const ProjectedVertex& p, int32_t screenCenterX, int32_t screenCenterY,
                           int32_t aspect) {
    ScreenVertex s;
    const int32_t depth = p.viewZ >> 15;  // at least 10 once clipped
    s.pz = depth;
    s.px = wrapAdd(divide(p.viewX, depth) >> 8, screenCenterX);
    if (aspect == 0)
        s.py = wrapAdd(divide(p.viewY, depth) >> 8, screenCenterY);
    else
        s.py = wrapAdd(mul15(shiftLeft(divide(p.viewY, depth), 7), aspect) >> 15, screenCenterY);
    s.invDepth = p.invDepth;
    s.u = p.u;
    s.v = p.v;
    s.intensity = p.intensity;
    return s;
}

void clipToNearPlane(ProjectedVertex& p, const ProjectedVertex& q, int32_t extent) {
    const int64_t dividend = static_cast<int64_t>(nearViewZ - static_cast<int64_t>(p.viewZ)) * 32768;
    const int64_t divisor = static_cast<int64_t>(q.viewZ) - p.viewZ;  // > 0: q is the farther one
    const int32_t t = static_cast<int32_t>(dividend / divisor);       // Q15 fraction
    const ProjectedVertex before = p;
    p.viewX = wrapAdd(p.viewX, mul15(wrapAdd(q.viewX, -p.viewX), t));
    p.viewY = wrapAdd(p.viewY, mul15(wrapAdd(q.viewY, -p.viewY), t));
    p.invDepth = divide(shiftLeft(extent, 17), nearDepth);
    p.viewZ = nearViewZ;
    const float f = edgeFraction(q, before, p);
    p.u = truncToInt32(before.u + static_cast<long double>(q.u - static_cast<long double>(before.u)) * f);
    p.v = truncToInt32(before.v + static_cast<long double>(q.v - static_cast<long double>(before.v)) * f);
    p.intensity = wrapAdd(p.intensity, mul15(wrapAdd(q.intensity, -p.intensity), t));
}

float edgeFraction(const ProjectedVertex& far, const ProjectedVertex& before,
                   const ProjectedVertex& after) {
    auto distance = [](const ProjectedVertex& p, const ProjectedVertex& q) {
        const double sum = std::fabs(static_cast<double>(wrapAdd(p.viewX, -q.viewX))) +
                           std::fabs(static_cast<double>(wrapAdd(p.viewY, -q.viewY))) +
                           std::fabs(static_cast<double>(wrapAdd(p.viewZ, -q.viewZ)));
        return truncToInt32(sum);
    };
    const int32_t moved = distance(after, before);
    const int32_t whole = distance(before, far);
    return toFloat32(static_cast<long double>(moved) / static_cast<long double>(whole));
}

namespace {

// Which meshes read their working copy: all of them, or those whose bit is set in `moved`.
struct WorkingCopies {
    bool all;
    uint32_t moved;
    bool read(size_t m) const { return all || (m < 32 && ((moved >> m) & 1u) != 0); }
};

void renderMeshes(Object3D& object, void* frame, uint32_t* depthBuffer, const int32_t* sineTable,
                  WorkingCopies working) {
    if (object.viewpoints.empty()) return;
    const Viewpoint& vp = object.viewpoints[0];
    const int32_t sr = sineOf(sineTable, vp.roll), cr = cosineOf(sineTable, vp.roll);
    const int32_t sh = sineOf(sineTable, vp.heading), ch = cosineOf(sineTable, vp.heading);
    const int32_t sp = sineOf(sineTable, vp.pitch), cp = cosineOf(sineTable, vp.pitch);
    // Roll x Pitch x Heading in Q15, each product nested exactly as below.
    const int32_t r[9] = {
        mul15(cr, ch) - mul15(sr, mul15(sh, sp)),
        -mul15(sr, mul15(ch, sp)) - mul15(cr, sh),
        mul15(sr, cp),
        mul15(cr, mul15(sh, sp)) + mul15(sr, ch),
        mul15(cr, mul15(ch, sp)) - mul15(sr, sh),
        -mul15(cr, cp),
        -mul15(sh, cp),
        -mul15(ch, cp),
        -sp,
    };
    // The frame and the depth buffer hold 320 x 200 entries: the bounds never reach past them.
    const Frame target{frame, depthBuffer, std::min(object.viewWidth, frameWidth),
                       std::min(object.viewHeight, frameHeight)};
    const size_t meshes = std::min(static_cast<size_t>(object.meshCount), object.meshes.size());

    for (size_t m = 0; m < meshes; ++m)
        if (object.meshes[m].visible == 1) vertexPass(object, object.meshes[m], r, vp, sineTable, !working.read(m));
    // Each mesh's vertex count and index span, for both passes over its faces.
    thread_local std::vector<std::pair<size_t, size_t>> bounds;
    bounds.resize(meshes);
    for (size_t m = 0; m < meshes; ++m) {
        const SubObject& mesh = object.meshes[m];
        if (mesh.visible != 1) continue;
        const size_t count = vertexLimit(mesh, !working.read(m));
        bounds[m] = {count, indexSpan(mesh, count)};
    }
    if (object.outlinePass != 0)
        for (size_t m = 0; m < meshes; ++m)
            if (object.meshes[m].visible == 1) outlinePass(object, object.meshes[m], target, bounds[m].first, bounds[m].second);
    for (size_t m = 0; m < meshes; ++m) {
        const SubObject& mesh = object.meshes[m];
        if (mesh.visible == 1 && drawable(object, mesh)) mainPass(object, mesh, target, bounds[m].first, bounds[m].second);
    }
    // A view is on: what the fillers were given is noted for it (nothing is noted otherwise).
    if (Inspection* inspection = activeInspection()) {
        for (size_t m = 0; m < meshes; ++m) {
            const SubObject& mesh = object.meshes[m];
            if (mesh.visible == 1 && drawable(object, mesh))
                noteRenderedMesh(inspection->drawing, object, mesh, bounds[m].first, target.viewWidth, target.viewHeight);
        }
        noteDepthBuffer(inspection->drawing, depthBuffer, target.viewWidth, target.viewHeight);
    }
}

}  // namespace

void renderObject(Object3D& object, void* frame, uint32_t* depthBuffer, const int32_t* sineTable) {
    renderMeshes(object, frame, depthBuffer, sineTable, {true, 0});
}

void renderObjectAtRest(Object3D& object, void* frame, uint32_t* depthBuffer, const int32_t* sineTable,
                        uint32_t movedMeshes) {
    renderMeshes(object, frame, depthBuffer, sineTable, {false, movedMeshes});
}
