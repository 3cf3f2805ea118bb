#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/V.h"
#include "runtime/CountedArray.h"
#include "runtime/String.h"

// A triangle model of the model package.
//
// With N vertices and P aliases, vertices 0..N-9 are positions and the last 8
// the corners of the bounding box (used only for visibility and depth order).
// A face vertex number v >= positionCount (= N - 8) is an alias: it takes the
// position and texture coordinates of vertexAlias[v - positionCount] and has a
// normal and shade of its own (entry v), so one position can carry several normals.
class V3dModel : public V {
public:
    // New zeroed corner and material arrays for n faces.
    virtual void allocFaces(int32_t n);
    // New zeroed coordinate arrays for n vertices; positionCount = n - 8.
    virtual void allocVertices(int32_t n);
    // scale and the offset multiplied by f (fmul); marks the model rescaled.
    virtual void rescale(fixed f);
    virtual void setOffset(fixed x, fixed y, fixed z);

    // A face vertex number with its alias resolved to a position vertex.
    int32_t positionOf(int32_t v) const { return v >= positionCount ? vertexAlias[v - positionCount] : v; }

    ShortArray corner1, corner2, corner3; // vertex numbers, clockwise on screen for front faces
    ByteArray faceMaterial;               // index into materialTable
    ShortArray vertexAlias;
    uint8_t rescaled = 0;
    ShortArray vx, vy, vz; // model units
    ShortArray vs, vt;     // texture coordinates: 512 units span a texture once at coordShift 0
    int32_t scale = 0;     // Q30 factor for rotated model coordinates
    fixed offsetX = 0, offsetY = 0, offsetZ = 0; // mounting offset a node copies as its position
    int32_t positionCount = 0;
    ShortArray nx, ny, nz; // unit vertex normals, positionCount + aliases entries; empty until computeNormals
    ShortArray shades;     // per-vertex shades, same length; empty until computeNormals
    Ref<String> name;
    Ref<V3dModel> next;
};

// Builds the model's vertex normals (and zeroed shades): the average of the unit
// normals of the faces that use each vertex number, aliases counted apart. A
// model whose first face has an up-lit material gets (0, 0x7FFF, 0) everywhere,
// as does every entry no face uses. When memory for them cannot be had the
// model is left without normals and shades (all four arrays empty), drawn
// unshaded, and the next call tries again.
void computeNormals(V3dModel* model);
