// OBJ to .3dr (tinyobjloader, after a bounded first pass over the text) and .3dr back to OBJ.
#include "pack_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <span>

#include <tiny_obj_loader.h>

#include "engine3d/loader.h"
#include "meshes/mesh.h"

namespace {

// Turns OBJ text into the bytes of a .3dr file, and such bytes back into OBJ text and the entry's
// viewpoints. On the way in, scanObj checks the whole text before tinyobjloader parses it; each
// shape with faces becomes a PackMesh, one factor scales the meshes and viewpoints, and
// encodeObject writes them out. The way back walks the chunks in the order encodeObject wrote them
// and sets the entry to no turn and a scale of 1. No state is shared between calls; a failure
// returns false with its reason in the fault string.
struct Float3 {
    float x = 0, y = 0, z = 0;
};

// normals runs parallel to positions, one for each, and faces holds zero-based indices that serve
// both. encodeObject relies on the two lists being equally long.
struct PackMesh {
    std::vector<Float3> positions, normals;
    std::vector<uint32_t> faces;  // three indices a face
};

// Little-endian, lowest byte first: 17 0 0 0 reads as 17. There is no bounds check here, so a
// caller must already know that four bytes follow `at`.
uint32_t get32(std::span<const uint8_t> b, size_t at) {
    return b[at] | (uint32_t{b[at + 1]} << 8) | (uint32_t{b[at + 2]} << 16) | (uint32_t{b[at + 3]} << 24);
}
float getFloat(std::span<const uint8_t> b, size_t at) {
    const uint32_t v = get32(b, at);
    float f;
    // Copying the bits keeps the stored float exactly, without reading an integer through a float
    // pointer.
    std::memcpy(&f, &v, 4);
    return f;
}

// The chunk layout the show's generator writes too: a header chunk (id 1: "S70", format 1, the
// mesh count at file byte 13, the viewpoint count at byte 14), chunks 17, 19, 20 a mesh, then 32s.
std::vector<uint8_t> encodeObject(const std::vector<PackMesh>& meshes, const std::vector<std::array<float, 8>>& views) {
    std::vector<uint8_t> out;
    put32(out, 1);
    put32(out, 8);
    // The id and length take bytes 0 to 7, so these five fill bytes 8 to 12 and the two counts
    // land at 13 and 14, where objectToObj reads them.
    for (uint8_t c : {uint8_t{'S'}, uint8_t{'7'}, uint8_t{'0'}, uint8_t{1}, uint8_t{0}}) out.push_back(c);
    // One byte holds the count, which is why buildObjectFile refuses more than 255 meshes before
    // it gets here.
    out.push_back(static_cast<uint8_t>(meshes.size()));
    out.push_back(static_cast<uint8_t>(views.size()));
    out.push_back(0);
    for (const PackMesh& m : meshes) {
        const auto n = static_cast<uint32_t>(m.positions.size()), f = static_cast<uint32_t>(m.faces.size() / 3);
        put32(out, 17);
        // A chunk's length leaves out its own id and length fields: the count takes 4 bytes and
        // each vertex three floats, so 3 vertices give 40.
        put32(out, 4 + 12 * n);
        put32(out, n);
        for (Float3 p : m.positions) {
            putFloat(out, p.x);
            putFloat(out, p.y);
            putFloat(out, p.z);
        }
        put32(out, 19);
        put32(out, 4 + 12 * f);
        put32(out, f);
        for (uint32_t k : m.faces) put32(out, k);
        put32(out, 20);
        // Unlike the two chunks before it, this one carries no count. Its length comes from the
        // number of positions, so a missing normal would shift every chunk behind it.
        put32(out, 12 * n);
        for (Float3 p : m.normals) {
            putFloat(out, p.x);
            putFloat(out, p.y);
            putFloat(out, p.z);
        }
    }
    for (const auto& v : views) {
        // The first 32 is the chunk's id, the second its length: eight floats of 4 bytes.
        put32(out, 32);
        put32(out, 32);
        for (float f : v) putFloat(out, f);
    }
    return out;
}

// Reads one whole number of an index token; false when there is none.
bool readIndex(const char*& p, const char* end, long& value) {
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    if (p >= end || *p < '0' || *p > '9') return false;
    long v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        // Capping after each digit keeps a long run of digits from overflowing. The cap lies far
        // above the vertex limit, so such an index still fails scanObj's range check.
        v = std::min(v * 10 + (*p++ - '0'), 1L << 40);
    }
    value = negative ? -v : v;
    return true;
}

// The numbers of a v, vt or vn line: each must be finite (the parser would take "nan" as it comes).
bool finiteNumbers(const char* p, const char* stop) {
    while (p < stop) {
        while (p < stop && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
        if (p >= stop) break;
        // strtod needs a terminated string and the line has none, so the token is copied. At most
        // 63 characters are kept, which leaves the closing zero in place, while p still moves past
        // the whole token.
        char token[64] = {};
        size_t n = 0;
        while (p < stop && *p != ' ' && *p != '\t' && *p != '\r') {
            if (n + 1 < sizeof token) token[n++] = *p;
            ++p;
        }
        char* end = nullptr;
        const double value = std::strtod(token, &end);
        // The first test catches a token that doesn't start with a number; the second catches
        // "nan", "inf" and values too large for a double, such as 1e999.
        if (end == token || !std::isfinite(value)) return false;
    }
    return true;
}

// The first pass: counts and every index checked against what is defined before it, so that
// neither an oversized nor a damaged file reaches the parser.
bool scanObj(const std::string& text, std::string& fault) {
    uint64_t v = 0, vt = 0, vn = 0, triangles = 0;
    long line = 0;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack its newline. `at` then ends one past the text's size, which stops
        // the loop.
        if (end == std::string::npos) end = text.size();
        ++line;
        const char* p = text.data() + at;
        const char* stop = text.data() + end;
        at = end + 1;
        while (p < stop && (*p == ' ' || *p == '\t')) ++p;
        auto word = [&](const char* w) {
            const size_t n = std::strlen(w);
            // A keyword counts only with a blank behind it, so "v" doesn't match a "vt" line. The
            // length test keeps p[n] inside the line, and p moves only on a match, so the words
            // can be tried in turn.
            if (static_cast<size_t>(stop - p) < n + 1 || std::memcmp(p, w, n) != 0 || (p[n] != ' ' && p[n] != '\t')) return false;
            p += n;
            return true;
        };
        const std::string where = "line " + std::to_string(line) + ": ";
        int numbers = 0;  // 1 a position, 2 a texture coordinate, 3 a normal
        if (word("v")) numbers = 1;
        else if (word("vt")) numbers = 2;
        else if (word("vn")) numbers = 3;
        if (numbers && !finiteNumbers(p, stop)) return (fault = where + "a coordinate that is not a finite number", false);
        if (numbers == 1) {
            // Counted before the comparison: vertex 1048576 is still taken and the next one
            // refused.
            if (++v > packLargestObjectVertices)
                return (fault = where + "more than " + std::to_string(packLargestObjectVertices) + " vertices, more than the show's loader takes", false);
        } else if (numbers == 2) {
            ++vt;
        } else if (numbers == 3) {
            ++vn;
        } else if (word("f") || word("l") || word("p")) {
            // word() left p just behind the one-letter keyword, so the character before it tells
            // f, l and p apart.
            const char kind = p[-1];
            uint64_t corners = 0;
            for (;;) {
                while (p < stop && (*p == ' ' || *p == '\t' || *p == '\r')) ++p;
                if (p >= stop) break;
                const uint64_t counts[3] = {v, vt, vn};
                // Parts 0, 1 and 2 are the vertex, texture coordinate and normal. For "3//2", part
                // 0 reads 3, part 1 takes the first slash, sees the second and moves on, and part
                // 2 takes that slash and reads 2. A corner without a further slash ends early.
                for (int part = 0; part < 3; ++part) {
                    long index = 0;
                    if (part > 0) {
                        if (p >= stop || *p != '/') break;
                        ++p;
                        if (p < stop && *p == '/') continue;  // a//c: no texture coordinate
                    }
                    if (!readIndex(p, stop, index)) {
                        // The vertex number is required. Behind a slash the number may be absent,
                        // as long as a blank, another slash or the line's end follows.
                        if (part == 0 || (p < stop && *p != ' ' && *p != '\t' && *p != '\r' && *p != '/'))
                            return (fault = where + "a face corner that is not an index such as 3, 3/1, 3//2 or 3/1/2", false);
                        continue;
                    }
                    const long count = static_cast<long>(counts[part]);
                    // Negative indices count back from the latest definition: after 8 vertices, -8
                    // to -1 and 1 to 8 are valid. Zero never is, as OBJ counts from 1.
                    if (index == 0 || index > count || index < -count) {
                        static const char* const names[] = {"vertex", "texture coordinate", "normal"};
                        return (fault = where + "refers to " + names[part] + " " + std::to_string(index) + ", past the " +
                                        std::to_string(count) + " defined before it", false);
                    }
                }
                // A corner must end at a blank after its three parts, so "1/2/3/4" is refused
                // here.
                if (p < stop && *p != ' ' && *p != '\t' && *p != '\r')
                    return (fault = where + "a face corner that is not an index such as 3, 3/1, 3//2 or 3/1/2", false);
                ++corners;
            }
            if (kind == 'f') {
                if (corners < 3) return (fault = where + "a face with fewer than 3 corners", false);
                if (corners > 255) return (fault = where + "a face with more than 255 corners", false);
                // A polygon of n corners splits into n - 2 triangles: a quad adds 2, and 255
                // corners add 253. The limit therefore applies to what triangulation will make,
                // not to the number of f lines.
                triangles += corners - 2;
                if (triangles > packLargestObjectFaces)
                    return (fault = where + "more than " + std::to_string(packLargestObjectFaces) +
                                    " triangles, more than the show's loader takes", false);
            }
        }
    }
    if (triangles == 0) return (fault = "no faces: an object needs at least one triangle", false);
    return true;
}

// The parser's numbers are floats or doubles, as the system's tinyobjloader was built.
Float3 turn(const tinyobj::real_t* p, bool yUp) {
    const float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]), z = static_cast<float>(p[2]);
    if (yUp) return {x, -z, y};  // y up to z up, a rotation: windings stay
    return {x, y, z};
}

// The same rotation for viewpoints, in double precision; it must match the Float3 version or the
// eye would no longer face the turned object. (0, 5, 0) becomes (0, 0, 5).
std::array<double, 3> turn(const std::array<double, 3>& p, bool yUp) {
    if (yUp) return {p[0], -p[2], p[1]};
    return p;
}

Float3 normalised(Float3 n) {
    // Squares are summed as doubles, so large or tiny float components don't overflow or vanish.
    const double l = std::sqrt(double{n.x} * n.x + double{n.y} * n.y + double{n.z} * n.z);
    // A zero vector has no direction and would divide by zero, so it becomes straight up.
    // smoothNormals relies on this for vertices that no face uses.
    if (l <= 0) return {0, 0, 1};
    if (std::fabs(l - 1.0) < 1e-3) return n;  // as stored: an exported unit normal is kept bit for bit
    return {static_cast<float>(n.x / l), static_cast<float>(n.y / l), static_cast<float>(n.z / l)};
}

// Area-weighted vertex normals of a mesh's faces.
void smoothNormals(PackMesh& m) {
    std::vector<double> acc(m.positions.size() * 3);
    for (size_t f = 0; f + 2 < m.faces.size(); f += 3) {
        const Float3 a = m.positions[m.faces[f]], b = m.positions[m.faces[f + 1]], c = m.positions[m.faces[f + 2]];
        const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
        // The cross product of two edges is as long as twice the triangle's area, so adding it
        // unnormalised gives larger faces more weight.
        const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
        for (int k = 0; k < 3; ++k) {
            acc[3 * m.faces[f + k]] += nx;
            acc[3 * m.faces[f + k] + 1] += ny;
            acc[3 * m.faces[f + k] + 2] += nz;
        }
    }
    m.normals.resize(m.positions.size());
    for (size_t i = 0; i < m.positions.size(); ++i)
        m.normals[i] = normalised({static_cast<float>(acc[3 * i]), static_cast<float>(acc[3 * i + 1]), static_cast<float>(acc[3 * i + 2])});
}

// Viewing distance on a scale where half the object's largest extent counts as 512. It is used
// only when the entry gives no viewpoint and no positive distance.
double showDistance(const std::string& file) {
    if (file == "cubi.3dr") return 580;
    if (file == "rimb.3dr") return 1300;
    if (file == "fettu.3dr") return 2340;
    if (file == "scena.3dr") return 1000;
    return 1500;  // stella.3dr
}

std::string real(float v) {
    char text[32];
    // Nine significant digits are enough for a finite float to read back as the same value.
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    return text;
}

}  // namespace

bool buildObjectFile(const std::string& file, const PackEntry& entry, const std::string& objText,
                     std::vector<uint8_t>& out, std::vector<std::string>& notes, std::string& fault) {
    if (!scanObj(objText, fault)) return false;
    tinyobj::ObjReaderConfig config;
    // The faces list takes three indices a face, so polygons must be split by the parser.
    config.triangulate = true;
    config.vertex_color = false;
    tinyobj::ObjReader reader;
    if (!reader.ParseFromString(objText, "", config)) {
        fault = "not a readable OBJ file: " + reader.Error();
        return false;
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    // Checked again after parsing: a number that is finite as a double in the first pass, such as
    // 1e39, can become infinite when stored as a float.
    for (const tinyobj::real_t f : attrib.vertices)
        if (!std::isfinite(f)) return (fault = "a vertex position is not a finite number (NaN or infinite)", false);
    for (const tinyobj::real_t f : attrib.normals)
        if (!std::isfinite(f)) return (fault = "a normal is not a finite number (NaN or infinite)", false);
    const auto& shapes = reader.GetShapes();
    std::vector<PackMesh> meshes;
    bool textured = false;
    for (const tinyobj::shape_t& shape : shapes) {
        const std::vector<tinyobj::index_t>& idx = shape.mesh.indices;
        if (idx.empty()) continue;
        if (!shape.lines.indices.empty() || !shape.points.indices.empty()) notes.push_back("lines and points are left out");
        // Vertices in the file's order: a position with one normal throughout stays one vertex.
        std::map<std::pair<int, int>, uint32_t> vertexOf;
        // Collects each distinct pair of position and normal, with -1 for no normal. The map sorts
        // them by position first, which the range and the neighbour test below depend on; the
        // zeros are placeholders until the slots are given out.
        for (const tinyobj::index_t& i : idx) {
            if (i.vertex_index < 0 || static_cast<size_t>(i.vertex_index) * 3 + 2 >= attrib.vertices.size() ||
                (i.normal_index >= 0 && static_cast<size_t>(i.normal_index) * 3 + 2 >= attrib.normals.size()))
                return (fault = "a face refers to a vertex or normal past the end", false);
            if (i.texcoord_index >= 0) textured = true;
            vertexOf.emplace(std::make_pair(i.vertex_index, i.normal_index), 0);
        }
        // Positions with their first and last use: a mesh spans the range of positions it uses
        // (so that vertices between them, used or not, keep their places).
        const int first = vertexOf.begin()->first.first, last = vertexOf.rbegin()->first.first;
        PackMesh m;
        std::vector<int> normalOf;
        bool oneNormalEach = true;
        // Because the keys are sorted, a position with two different normals shows up as two
        // neighbours with the same first number.
        for (auto it = vertexOf.begin(); it != vertexOf.end(); ++it) {
            auto next = std::next(it);
            if (next != vertexOf.end() && next->first.first == it->first.first) oneNormalEach = false;
        }
        // Keeping the whole range also stores unused positions, so the span may be at most twice
        // the used vertices plus 16: with 8 used, up to 32 positions.
        const bool range = oneNormalEach && static_cast<size_t>(last - first + 1) <= 2 * vertexOf.size() + 16;
        if (range) {
            for (int p = first; p <= last; ++p) {
                m.positions.push_back(turn(&attrib.vertices[static_cast<size_t>(p) * 3], entry.yUp));
                normalOf.push_back(-1);
            }
            for (auto& [key, slot] : vertexOf) {
                // Slots are offsets from the first position: with first = 8, position 10 gets slot
                // 2.
                slot = static_cast<uint32_t>(key.first - first);
                normalOf[slot] = key.second;
            }
        } else {
            // Otherwise each pair becomes its own vertex, with its position repeated for each
            // normal. A cube with flat sides goes from 8 positions to 24 vertices.
            for (auto& [key, slot] : vertexOf) {
                slot = static_cast<uint32_t>(m.positions.size());
                m.positions.push_back(turn(&attrib.vertices[static_cast<size_t>(key.first) * 3], entry.yUp));
                normalOf.push_back(key.second);
            }
        }
        for (const tinyobj::index_t& i : idx) m.faces.push_back(vertexOf[{i.vertex_index, i.normal_index}]);
        // A single corner without a normal makes the whole mesh take smooth normals, since its
        // vertices would otherwise be only partly filled.
        const bool allNormals = std::all_of(idx.begin(), idx.end(), [](const tinyobj::index_t& i) { return i.normal_index >= 0; });
        if (allNormals) {
            // Positions that are in the range but used by no corner have no normal to look up and
            // keep this upward one.
            m.normals.resize(m.positions.size(), Float3{0, 0, 1});
            for (size_t k = 0; k < normalOf.size(); ++k)
                if (normalOf[k] >= 0) m.normals[k] = normalised(turn(&attrib.normals[static_cast<size_t>(normalOf[k]) * 3], entry.yUp));
        } else {
            smoothNormals(m);
        }
        meshes.push_back(std::move(m));
    }
    if (meshes.empty()) return (fault = "no faces: an object needs at least one triangle", false);
    if (meshes.size() > 255) return (fault = std::to_string(meshes.size()) + " objects or groups, more than the 255 meshes a .3dr holds", false);
    if (textured) notes.push_back("texture coordinates are left out: the scene maps its texture from the normals");
    // File units: the largest half-axis becomes 10000 (the loader truncates positions to integers).
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const PackMesh& m : meshes)
        for (Float3 p : m.positions) {
            const float c[3] = {p.x, p.y, p.z};
            for (int k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], c[k]);
                hi[k] = std::max(hi[k], c[k]);
            }
        }
    // Half the longest side of the box around all meshes together, so that one factor keeps their
    // sizes and places relative to each other.
    const double half = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]}) / 2.0;
    if (!(half > 0)) return (fault = "every vertex lies at one point: the object has no size", false);
    // A positive units value in the entry wins. Otherwise an object reaching from -2 to 2 has a
    // half of 2 and is multiplied by 5000, ending 20000 across.
    const double units = entry.units > 0 ? entry.units : 10000.0 / half;
    if (half * units > 1e9) return (fault = "units make the object larger than a .3dr's coordinates can hold", false);
    // Skipping a factor of 1 leaves the floats untouched, as wanted for an object written by
    // objectToObj.
    if (units != 1.0)
        for (PackMesh& m : meshes)
            for (Float3& p : m.positions)
                p = {static_cast<float>(p.x * units), static_cast<float>(p.y * units), static_cast<float>(p.z * units)};
    std::vector<std::array<float, 8>> views;
    for (const PackView& v : entry.views) {
        // Viewpoints are given in the OBJ's own axes and units, so they take the same turn and
        // scale as the vertices.
        const auto eye = turn(v.eye, entry.yUp), target = turn(v.target, entry.yUp);
        views.push_back({static_cast<float>(eye[0] * units), static_cast<float>(eye[1] * units), static_cast<float>(eye[2] * units),
                         static_cast<float>(target[0] * units), static_cast<float>(target[1] * units),
                         static_cast<float>(target[2] * units), static_cast<float>(v.roll), static_cast<float>(v.spare)});
    }
    if (views.empty()) {
        // Straight above the middle, at the distance that loads as the scene's own.
        const double middle[3] = {(lo[0] + hi[0]) / 2.0 * units, (lo[1] + hi[1]) / 2.0 * units, (lo[2] + hi[2]) / 2.0 * units};
        // For cubi.3dr at the default scale this is 580 * 10000 / 512, or 11328.125 above the
        // middle. lo and hi were measured before scaling, so the factor is applied here too.
        const double distance = (entry.distance > 0 ? entry.distance : showDistance(file)) * half * units / 512.0;
        views.push_back({static_cast<float>(middle[0]), static_cast<float>(middle[1]), static_cast<float>(middle[2] + distance),
                         static_cast<float>(middle[0]), static_cast<float>(middle[1]), static_cast<float>(middle[2]), 0.0f, 0.0f});
    }
    out = encodeObject(meshes, views);
    if (out.size() > object3DLargestFileBytes) return (fault = "the object is larger than the show's loader takes", false);
    return true;
}

bool objectToObj(const std::vector<uint8_t>& bytes, const std::string& file, std::string& objText, PackEntry& entry,
                 std::string& fault) {
    const std::span<const uint8_t> b(bytes);
    // 8 bytes of id and length and 8 of content; this makes the reads of bytes 13 and 14 valid.
    if (bytes.size() < 16) return (fault = "too short for a .3dr header", false);
    const unsigned meshCount = bytes[13], viewCount = bytes[14];
    objText = "# " + file + " of a seventy data folder: one object a mesh, z up, positions and normals as stored.\n";
    // OBJ indices start at 1 and run on through the whole text, so base grows by each mesh's
    // vertices while the chunk indices restart at 0.
    size_t offset = 0, base = 1;
    // Finds the next chunk with this id from `from` on and gives the start and length of its
    // content. It succeeds only when that content lies wholly inside the file, so the reads below
    // need no further check against the end.
    auto chunk = [&](uint32_t id, size_t from, size_t& data, uint32_t& length) {
        const size_t at = findChunk(b, id, from);
        if (at >= bytes.size() || at + 8 > bytes.size()) return false;
        length = get32(b, at + 4);
        data = at + 8;
        return length <= bytes.size() - data;
    };
    for (unsigned m = 0; m < meshCount; ++m) {
        size_t data = 0;
        uint32_t length = 0;
        if (!chunk(17, offset, data, length) || length < 4) return (fault = "mesh " + std::to_string(m) + ": no vertex chunk", false);
        const uint32_t n = get32(b, data);
        // The product is taken in 64 bits because a damaged count could wrap in 32: 357913942 * 12
        // would come out as 8 and seem to fit a short chunk.
        if (uint64_t{n} * 12 + 4 != length) return (fault = "mesh " + std::to_string(m) + ": a vertex chunk of the wrong length", false);
        const size_t positions = data + 4;
        // This search overwrites data and length, so the start of the positions had to be saved
        // first.
        if (!chunk(19, data + length, data, length) || length < 4) return (fault = "mesh " + std::to_string(m) + ": no face chunk", false);
        const uint32_t f = get32(b, data);
        if (uint64_t{f} * 12 + 4 != length) return (fault = "mesh " + std::to_string(m) + ": a face chunk of the wrong length", false);
        const size_t faces = data + 4;
        if (!chunk(20, data + length, data, length) || uint64_t{n} * 12 != length)
            return (fault = "mesh " + std::to_string(m) + ": no normal chunk of its vertices' length", false);
        offset = data + length;
        objText += "o mesh" + std::to_string(m) + "\n";
        for (uint32_t i = 0; i < n; ++i)
            objText += "v " + real(getFloat(b, positions + 12 * i)) + " " + real(getFloat(b, positions + 12 * i + 4)) + " " +
                       real(getFloat(b, positions + 12 * i + 8)) + "\n";
        for (uint32_t i = 0; i < n; ++i)
            objText += "vn " + real(getFloat(b, data + 12 * i)) + " " + real(getFloat(b, data + 12 * i + 4)) + " " +
                       real(getFloat(b, data + 12 * i + 8)) + "\n";
        for (uint32_t i = 0; i < f; ++i) {
            objText += "f";
            for (int k = 0; k < 3; ++k) {
                const uint32_t v = get32(b, faces + 12 * i + 4 * k);
                if (v >= n) return (fault = "mesh " + std::to_string(m) + ": a face refers to a vertex past the end", false);
                // Positions and normals are written in equal numbers, so one index serves both.
                // After a first mesh of 8 vertices, vertex 0 of the next is written as 9//9.
                const std::string index = std::to_string(base + v);
                objText += " " + index + "//" + index;
            }
            objText += "\n";
        }
        base += n;
    }
    // With no turn and a scale of 1, buildObjectFile takes the stored coordinates as they are.
    entry.yUp = false;
    entry.units = 1.0;
    entry.views.clear();
    offset = 0;
    for (unsigned i = 0; i < viewCount; ++i) {
        size_t data = 0;
        uint32_t length = 0;
        if (!chunk(32, offset, data, length) || length != 32) return (fault = "viewpoint " + std::to_string(i) + " is missing", false);
        PackView v;
        for (int k = 0; k < 3; ++k) {
            // The order encodeObject writes: eye at bytes 0 to 11, target at 12 to 23, then roll
            // and spare.
            v.eye[static_cast<size_t>(k)] = getFloat(b, data + 4 * static_cast<size_t>(k));
            v.target[static_cast<size_t>(k)] = getFloat(b, data + 12 + 4 * static_cast<size_t>(k));
        }
        v.roll = getFloat(b, data + 24);
        v.spare = getFloat(b, data + 28);
        entry.views.push_back(v);
        offset = data + 32;
    }
    return true;
}
