// Loads .3dr objects: chunk search, integer vertices, Q15 normals, centring, scaling, viewpoints.
#include "engine3d/loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/arith.h"
#include "driver/assets.h"

namespace {

constexpr uint32_t vertexChunk = 17;
constexpr uint32_t faceChunk = 19;
constexpr uint32_t normalChunk = 20;
constexpr uint32_t viewpointChunk = 32;
constexpr size_t viewpointLength = 32;

// Assembles the value low byte first, so bytes 01 02 00 00 give 513 whatever the host's byte
// order. It does no bounds check: each caller must first know that offset + 3 lies inside the
// buffer.
uint32_t readU32(std::span<const uint8_t> bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | (static_cast<uint32_t>(bytes[offset + 1]) << 8) |
           (static_cast<uint32_t>(bytes[offset + 2]) << 16) |
           (static_cast<uint32_t>(bytes[offset + 3]) << 24);
}

// Copies the 32 bits unchanged into a float. A cast from the integer would convert its numeric
// value instead.
float readFloat(std::span<const uint8_t> bytes, size_t offset) {
    uint32_t raw = readU32(bytes, offset);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    return value;
}

// Bundles the file's bytes with the path for messages. It holds only a reference and a view, so
// both must outlive it. A failed check leaves through fail(), which throws, so code after a check
// can rely on what it tested.
struct Loader {
    const std::string& path;
    std::span<const uint8_t> bytes;

    [[noreturn]] void fail(const std::string& fault) const {
        throw StartupError(path + ": damaged object file: " + fault);
    }

    // Finds chunk `id` from `offset` and checks that its data, of `length` bytes, lies in the
    // file. Returns the offset of its data.
    size_t chunkData(uint32_t id, size_t offset, const char* what, const std::string& owner) const {
        size_t chunk = findChunk(bytes, id, offset);
        // findChunk reports a miss as bytes.size(). A hit has its whole 8-byte header inside the
        // buffer, so the data offset returned is at most bytes.size() and the length field before
        // it can be read.
        if (chunk >= bytes.size())
            fail("no " + std::string(what) + " chunk (id " + std::to_string(id) + ") for " + owner +
                 " after offset " + std::to_string(offset));
        return chunk + 8;
    }

    // The length is the second header word, the four bytes just before the data. It is widened to
    // 64 bits so that sums made with it do not wrap at 32 bits.
    uint64_t chunkLength(size_t data) const { return readU32(bytes, data - 4); }

    void checkFits(size_t data, uint64_t needed, uint32_t id) const {
        uint64_t length = chunkLength(data);
        if (data + length > bytes.size())
            fail("chunk " + std::to_string(id) + " at offset " + std::to_string(data - 8) +
                 " has length " + std::to_string(length) + ", past the end of the file (" +
                 std::to_string(bytes.size()) + " bytes)");
        // The length must match exactly, not just be large enough. The record loops then read
        // without further bounds checks.
        if (length != needed)
            fail("chunk " + std::to_string(id) + " at offset " + std::to_string(data - 8) +
                 " has length " + std::to_string(length) + " but its contents need " +
                 std::to_string(needed) + " bytes");
    }

    // Reads the count word of a chunk 17 or 19 and checks the chunk holds count records of 12.
    uint32_t countedRecords(size_t data, uint32_t id) const {
        uint64_t length = chunkLength(data);
        // The second test matters when the header promises four bytes or more but the file ends
        // first; the count itself could not be read then.
        if (length < 4 || data + 4 > bytes.size())
            fail("chunk " + std::to_string(id) + " at offset " + std::to_string(data - 8) +
                 " is too short for its count");
        uint32_t count = readU32(bytes, data);
        // Three records need 4 + 36 = 40 bytes. The product is made in 64 bits, or a huge count
        // could wrap to a small size and pass the check.
        checkFits(data, 4 + 12 * static_cast<uint64_t>(count), id);
        return count;
    }
};

struct AxisRange {
    int32_t middle = 0;
    int32_t half = 0;
};

// The middle of min..max, rounded toward min, as an arithmetic shift of the span.
int32_t middleOf(int32_t low, int32_t high) { return wrapAdd(low, wrapAdd(high, -low) >> 1); }

}  // namespace

// Walks from header to header, skipping each chunk's data by its length. `offset` must be the
// start of a chunk, since data bytes would otherwise be read as an id and a length.
size_t findChunk(std::span<const uint8_t> bytes, uint32_t id, size_t offset) {
    const size_t size = bytes.size();
    // Testing offset <= size first keeps the unsigned subtraction from wrapping to a huge value.
    while (offset <= size && size - offset >= 8) {
        if (readU32(bytes, offset) == id) return offset;
        // A chunk at offset 10 with length 4 leads to offset 22. Each step advances by at least 8,
        // so even a run of zero lengths comes to an end.
        uint64_t next = static_cast<uint64_t>(offset) + 8 + readU32(bytes, offset + 4);
        if (next >= size) break;
        offset = static_cast<size_t>(next);
    }
    return size;
}

void loadObject3D(const std::string& path, std::span<const uint8_t> fileBytes, Object3D& object,
                  int32_t size) {
    Loader loader{path, fileBytes};
    if (fileBytes.size() < 15)
        loader.fail("only " + std::to_string(fileBytes.size()) +
                    " bytes, too short for the header counts at bytes 13 and 14");
    const uint8_t meshCount = fileBytes[13];
    const uint8_t viewpointCount = fileBytes[14];
    if (meshCount == 0) loader.fail("the header gives no mesh (byte 13 is 0)");
    if (viewpointCount == 0) loader.fail("the header gives no viewpoint (byte 14 is 0)");

    object.meshCount = meshCount;
    object.viewpointCount = viewpointCount;
    // Replaces whatever the object held before. Texture pointers and per-mesh flags go back to
    // their defaults, so they have to be set after loading.
    object.meshes.assign(meshCount, SubObject{});
    object.viewpoints.assign(viewpointCount, Viewpoint{});

    // The offset moves forward through all meshes, so each mesh's vertex, face and normal chunks
    // must follow one another in that order. Chunks with other ids in between are skipped.
    size_t offset = 0;
    for (uint32_t m = 0; m < meshCount; ++m) {
        SubObject& mesh = object.meshes[m];
        const std::string owner = "mesh " + std::to_string(m);

        size_t data = loader.chunkData(vertexChunk, offset, "vertex list", owner);
        uint32_t n = loader.countedRecords(data, vertexChunk);
        // The bounding-box code below starts from vertices[0], so an empty mesh must be refused
        // here.
        if (n == 0) loader.fail(owner + " has no vertices");
        mesh.vertexCount = n;
        // Zeroes the records, texture coordinates included. The loader fills in only positions and
        // normals, so u and v stay 0.
        mesh.vertices.assign(n, Vertex{});
        mesh.workVertices.assign(n, Vertex{});
        mesh.projVertices.assign(n, ProjectedVertex{});
        size_t p = data + 4;
        for (Vertex& v : mesh.vertices) {
            v.x = truncToInt32(readFloat(fileBytes, p));
            v.y = truncToInt32(readFloat(fileBytes, p + 4));
            v.z = truncToInt32(readFloat(fileBytes, p + 8));
            p += 12;
        }
        offset = p;

        data = loader.chunkData(faceChunk, offset, "face list", owner);
        uint32_t f = loader.countedRecords(data, faceChunk);
        mesh.faceCount = f;
        mesh.faces.assign(f, Face{});
        p = data + 4;
        for (uint32_t i = 0; i < f; ++i) {
            Face& face = mesh.faces[i];
            face.a = readU32(fileBytes, p);
            face.b = readU32(fileBytes, p + 4);
            face.c = readU32(fileBytes, p + 8);
            if (face.a >= n || face.b >= n || face.c >= n)
                loader.fail(owner + " face " + std::to_string(i) + " names vertex " +
                            std::to_string(std::max({face.a, face.b, face.c})) + " but the mesh has " +
                            std::to_string(n) + " vertices");
            p += 12;
        }
        offset = p;

        data = loader.chunkData(normalChunk, offset, "normal list", owner);
        // This chunk has no count word of its own: it must hold one 12-byte normal for each
        // vertex, in vertex order, starting right at its data.
        loader.checkFits(data, 12 * static_cast<uint64_t>(n), normalChunk);
        p = data;
        for (Vertex& v : mesh.vertices) {
            // Converts to Q15: a component of 0.5 becomes 16384. Centring and scaling below leave
            // the normals alone.
            v.nx = truncToInt32(static_cast<long double>(readFloat(fileBytes, p)) * 32768.0L);
            v.ny = truncToInt32(static_cast<long double>(readFloat(fileBytes, p + 4)) * 32768.0L);
            v.nz = truncToInt32(static_cast<long double>(readFloat(fileBytes, p + 8)) * 32768.0L);
            p += 12;
        }
        offset = p;
        // The renderer skips a mesh unless this is exactly 1, so a loaded mesh stays hidden until
        // it is switched on.
        mesh.visible = 0;
        mesh.envMapped = 0;
    }

    // Centre the whole object on its bounding-box middle, axis by axis in the order y, z, x.
    AxisRange axes[3];  // x, y, z
    int32_t Vertex::*const fields[3] = {&Vertex::x, &Vertex::y, &Vertex::z};
    std::string overflow;  // an axis whose span no 32-bit value holds (its middle wraps)
    for (int axis : {1, 2, 0}) {
        int32_t Vertex::*field = fields[axis];
        int32_t low = object.meshes[0].vertices[0].*field, high = low;
        for (const SubObject& mesh : object.meshes)
            for (const Vertex& v : mesh.vertices) {
                low = std::min(low, v.*field);
                high = std::max(high, v.*field);
            }
        if (overflow.empty() && int64_t{high} - low > INT32_MAX)
            overflow = std::string(1, "xyz"[axis]) + " from " + std::to_string(low) + " to " + std::to_string(high);
        // With low = -10 and high = 21 the span 31 halves to 15 and the middle is 5. The axis then
        // runs from -15 to 16. Rounding down leaves the high side the longer one, so `half` is
        // taken from `high`.
        int32_t middle = middleOf(low, high);
        for (SubObject& mesh : object.meshes)
            for (Vertex& v : mesh.vertices) v.*field = wrapAdd(v.*field, -middle);
        axes[axis].middle = middle;
        axes[axis].half = wrapAdd(high, -middle);
    }

    // Scale to `size` on the longest half-axis; the factor is rounded to a 32-bit float.
    float factor = 1.0f;
    if (size != 0) {
        // One factor serves all three axes, which keeps the proportions. With size 512 and a
        // longest half-axis of 200 it is 2.56. A half-axis of zero would mean a division by zero,
        // hence the test.
        int32_t largest = std::max({axes[0].half, axes[1].half, axes[2].half});
        if (largest <= 0)
            loader.fail(overflow.empty() ? "all vertices lie on one point, the object has no size"
                                         : "the vertices span more than 2147483647 units on " + overflow +
                                               ", beyond what their 32-bit coordinates hold");
        factor = toFloat32(static_cast<long double>(size) / static_cast<long double>(largest));
        for (SubObject& mesh : object.meshes)
            for (Vertex& v : mesh.vertices)
                for (int32_t Vertex::*field : fields)
                    v.*field = truncToInt32(static_cast<long double>(v.*field) * factor);
    }

    // Each mesh's own middle, x, then y, then z.
    for (SubObject& mesh : object.meshes) {
        // Measured after centring and scaling, so these centres are in the same units as the final
        // vertices and relative to the whole object's middle.
        int32_t* centres[3] = {&mesh.centerX, &mesh.centerY, &mesh.centerZ};
        for (int axis = 0; axis < 3; ++axis) {
            int32_t Vertex::*field = fields[axis];
            int32_t low = mesh.vertices[0].*field, high = low;
            for (const Vertex& v : mesh.vertices) {
                low = std::min(low, v.*field);
                high = std::max(high, v.*field);
            }
            *centres[axis] = middleOf(low, high);
        }
    }

    // Viewpoints: the eye looks from the first point at the second, which the view orbits.
    const long double pi = std::numbers::pi_v<long double>;
    // The search starts over from the beginning, so viewpoint chunks may lie before, between or
    // after the mesh chunks.
    offset = 0;
    for (uint32_t i = 0; i < viewpointCount; ++i) {
        size_t data = loader.chunkData(viewpointChunk, offset, "viewpoint",
                                       "viewpoint " + std::to_string(i));
        loader.checkFits(data, viewpointLength, viewpointChunk);
        // Seven floats take 28 of the 32 bytes; the last four are not read. d[0..2] is the eye,
        // d[3..5] the point it looks at, d[6] the roll.
        float d[7];
        for (int k = 0; k < 7; ++k) d[k] = readFloat(fileBytes, data + 4 * static_cast<size_t>(k));
        Viewpoint& vp = object.viewpoints[i];
        // The target gets the same shift and factor as the vertices, so it keeps its place
        // relative to the model.
        vp.x = truncToInt32((static_cast<long double>(d[3]) - axes[0].middle) * factor);
        vp.y = truncToInt32((static_cast<long double>(d[4]) - axes[1].middle) * factor);
        vp.z = truncToInt32((static_cast<long double>(d[5]) - axes[2].middle) * factor);
        // Eye minus target: the middle cancels out in a difference, so only the distance below
        // needs the scale factor.
        const float dx = toFloat32(static_cast<long double>(d[0]) - d[3]);
        const float dy = toFloat32(static_cast<long double>(d[1]) - d[4]);
        const float dz = toFloat32(static_cast<long double>(d[2]) - d[5]);
        const long double flat = static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy;
        const float length = toFloat32(std::sqrt(flat + static_cast<long double>(dz) * dz));
        vp.viewDistance = truncToInt32(static_cast<long double>(length) * factor);
        const float headingAngle = toFloat32(std::atan2(static_cast<long double>(dx), static_cast<long double>(dy)));
        // A full turn is 1024 units, matching the sine table's index mask. The angle is measured
        // from +y toward +x, so an eye displaced along +x alone gets 256.
        vp.heading = truncToInt32(static_cast<long double>(headingAngle) * 512.0L / pi);
        // Measured from +z: 0 with the eye straight above the target, a quarter turn at equal
        // height, 512 straight below. If both points coincide, heading and pitch come out as 0.
        vp.pitch = truncToInt32(std::atan2(std::sqrt(flat), static_cast<long double>(dz)) * 512.0L / pi);
        // Taken over without the conversion from radians that the other two angles get.
        vp.roll = truncToInt32(d[6]);
        offset = data + viewpointLength;
    }

    // The renderer computes inverse depth as (extent << 17) / depth, so this value sets the scale
    // of the depth buffer's entries.
    object.extent = size;
    // Must come last, so that the working copies start out equal to the centred and scaled
    // vertices. renderObject reads the copies, while renderObjectAtRest reads the loaded vertices
    // of unmoved meshes.
    for (SubObject& mesh : object.meshes) mesh.workVertices = mesh.vertices;
}
