#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The model package "p3d.bin" as the game reads it, held in memory by the host tools.
// Numbers are the file's own: model units for positions, s/t texture units, Q30 scale,
// fixed (Q15) offsets.

struct PackageMaterial {
    std::string name;
    // Empty for an untextured material, which stores colour instead of upLit and coordShift.
    std::string textureName;
    bool upLit = false;
    uint8_t coordShift = 0;
    uint32_t colour = 0;
};

struct PackageModel {
    std::string name;
    int32_t scale = 0x40000000; // Q30, 1.0
    int32_t offsetX = 0, offsetY = 0, offsetZ = 0;
    // Vertex arrays of equal length N: the position vertices first, then the eight corners of
    // the bounding box.
    std::vector<int16_t> x, y, z, s, t;
    // Face vertex number positionCount() + i takes its position and texture coordinates from
    // vertex alias[i] but has a normal of its own.
    std::vector<int16_t> alias;
    // One entry per face, in the order the renderer draws as a front face (clockwise on screen).
    std::vector<int16_t> corner1, corner2, corner3;
    std::vector<uint8_t> material;

    int vertexCount() const { return int(x.size()); }
    int positionCount() const { return int(x.size()) - 8; }
    int faceCount() const { return int(corner1.size()); }
};

struct ModelPackage {
    std::vector<PackageMaterial> materials;
    std::vector<PackageModel> models;
};

// The limits the file format and the game's reader and renderer put on a package.
constexpr int kMaxMaterials = 255;      // the count is one byte
constexpr int kMaxFaceMaterial = 127;   // face materials are read as signed bytes
constexpr int kMaxFacesPerVertex = 127; // the normal averaging counts faces in 8 bits
constexpr int kMaxFaceVertex = 32767;   // face vertex numbers are signed 16-bit
constexpr int kMaxCount = 65535;        // vertex, alias and face counts and string lengths

// Checks every limit of the format on the package: names present and at most 65535 bytes,
// at most 255 materials, per model at least 8 and at most 65535 vertices with equal-length
// arrays, at least one face, aliases naming position vertices, face vertex numbers below
// positionCount + alias count and at most 32767, face materials below the material count and
// at most 127, at most 127 faces on one vertex number, and the last eight vertices enclosing
// every position. Returns an empty string when the package is valid, else the first fault.
std::string checkModelPackage(const ModelPackage& package);

// Serialises a valid package (checkModelPackage first; on a fault returns false with the
// message in error and leaves out unchanged) into the big-endian file bytes, end mark included.
bool writeModelPackage(const ModelPackage& package, std::vector<uint8_t>& out, std::string& error);
