// The 3D object records: objects, meshes, vertices, faces, viewpoints and the light source.
#pragma once
#include <cstdint>
#include <vector>

#include "base/pixels.h"

struct Vertex {
    int32_t x, y, z;     // model units; the world is z-up
    int32_t nx, ny, nz;  // unit normal, Q15 (1.0 = 32768)
    int32_t u, v;        // texture coordinates in texels, wrapped modulo 256 by the fillers
};

struct Face {
    uint32_t a, b, c;  // vertex indices within the mesh
};

// Per-vertex result of the renderer's vertex pass.
struct ProjectedVertex {
    int32_t viewX;      // view-space x times 32768
    int32_t viewY;      // view-space y times 32768, after the squash
    int32_t viewZ;      // depth times 32768
    int32_t invDepth;   // (extent << 17) / depth: larger is nearer
    int32_t u, v;       // texels
    int32_t intensity;  // 0..255, lit render modes only
};

// A triangle corner as the fillers receive it.
struct ScreenVertex {
    int32_t px, py;  // pixel column and row
    int32_t pz;      // integer depth (not read by the fillers)
    int32_t invDepth;
    int32_t u, v;
    int32_t intensity;
};

struct Viewpoint {
    int32_t x, y, z;  // the point the view orbits
    int32_t roll, heading, pitch;
    int32_t viewDistance;
};

struct LightSource {
    int32_t dirX, dirY, dirZ;  // Q15 unit direction
    uint8_t red, green, blue;
};

struct SubObject {
    std::vector<Vertex> vertices;
    std::vector<Vertex> workVertices;
    std::vector<ProjectedVertex> projVertices;
    std::vector<Face> faces;
    const Rgb565* texture16 = nullptr;  // 256x256, row = v, column = u
    const uint8_t* texture8 = nullptr;
    uint32_t vertexCount = 0;
    uint32_t faceCount = 0;
    uint8_t visible = 0;    // exactly 1: drawn
    uint8_t envMapped = 0;  // exactly 1: texture coordinates from the rotated normals
    uint8_t additive = 0;
    uint8_t squash = 0;
    int32_t squashPhase = 0;
    int32_t centerX = 0, centerY = 0, centerZ = 0;
};

struct Object3D {
    std::vector<SubObject> meshes;
    std::vector<Viewpoint> viewpoints;
    const LightSource* lightSource = nullptr;
    int32_t extent = 0;
    uint8_t ambient = 0;
    uint8_t meshCount = 0;
    uint8_t viewpointCount = 0;
    int32_t outlinePass = 0;
    int32_t screenCenterX = 0, screenCenterY = 0;
    int32_t viewWidth = 320, viewHeight = 200;
    int32_t aspect = 0;      // Q15 vertical factor, 0 = none
    int32_t renderMode = 0;  // 0..4
};
