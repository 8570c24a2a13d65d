// libFuzzer target: any bytes as a .3dr file; what loads is also rendered in every mode.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "driver/assets.h"
#include "driver/tables.h"
#include "engine3d/loader.h"
#include "engine3d/renderer.h"
#include "engine3d/transform.h"

namespace {

// Loads the input as an object and, when the loader accepts it, gives it a light, a screen centre
// and textures, turns each mesh and renders the result in modes 0 to 4. The buffers and the sine
// table are built once and shared by every input, so the object only points into them, and the
// frame is not cleared here between renders.
struct Buffers {
    std::vector<int32_t> sine = std::vector<int32_t>(sineTableSize);
    std::vector<uint8_t> frame = std::vector<uint8_t>(2 * framePixels);
    std::vector<uint32_t> depth = std::vector<uint32_t>(framePixels);
    std::vector<Rgb565> texture16 = std::vector<Rgb565>(65536, 0x7BEF);
    std::vector<uint8_t> texture8 = std::vector<uint8_t>(65536, 3);
    LightSource light{0, 0, 32767, 255, 255, 255};
    Buffers() { buildSineTable(sine.data()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Buffers b;
    Object3D object;
    try {
        loadObject3D("fuzz.3dr", std::span<const uint8_t>(data, size), object, 512);
    } catch (const StartupError&) {
        // A StartupError is a proper answer to damaged bytes; another kind of exception would
        // leave this function and count as a crash.
        return 0;
    }
    // A loaded object has meshes, vertices and a viewpoint, and faces within its vertices.
    if (object.meshes.empty() || object.viewpoints.empty()) __builtin_trap();
    for (const SubObject& mesh : object.meshes) {
        if (mesh.vertices.size() != mesh.vertexCount || mesh.faces.size() != mesh.faceCount) __builtin_trap();
        for (const Face& f : mesh.faces)
            if (f.a >= mesh.vertexCount || f.b >= mesh.vertexCount || f.c >= mesh.vertexCount) __builtin_trap();
    }
    object.lightSource = &b.light;
    object.ambient = 32;
    object.aspect = 27307;
    object.screenCenterX = 160;
    object.screenCenterY = 100;
    // The input's length picks the switches, so an input sets them alike each time: a size of 6
    // leaves outlinePass off, turns envMapped and additive on and gives a squashPhase of 6.
    object.outlinePass = size & 1;
    for (SubObject& mesh : object.meshes) {
        mesh.visible = 1;
        mesh.envMapped = static_cast<uint8_t>(size >> 1 & 1);
        mesh.additive = static_cast<uint8_t>(size >> 2 & 1);
        mesh.squash = 1;
        mesh.squashPhase = static_cast<int32_t>(size % 200);
        mesh.texture16 = b.texture16.data();
        mesh.texture8 = b.texture8.data();
        rotateSubObject(mesh, 17, 33, 65, mesh.centerX, mesh.centerY, mesh.centerZ, b.sine.data());
    }
    for (int32_t mode = 0; mode <= 4; ++mode) {
        object.renderMode = mode;
        // Without this each mode would start from the depths that the mode or input before it
        // left.
        std::memset(b.depth.data(), 0, b.depth.size() * sizeof(uint32_t));
        renderObject(object, b.frame.data(), b.depth.data(), b.sine.data());
    }
    return 0;
}
