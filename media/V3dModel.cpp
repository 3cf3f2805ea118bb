/*
 * Sizes a triangle model's arrays, adjusts its scale and offset, and builds its vertex normals.
 * computeNormals needs the corners, coordinates, aliases and face materials filled first, and
 * reads the global materialTable for the up-lit case. It adds each face's normal to the entries of
 * its three corners, then averages and normalizes them.
 */
#include "media/V3dModel.h"

#include "math/Vector.h"
#include "media/ModelPackage.h"

void V3dModel::allocFaces(int32_t n) {
    corner1 = ShortArray::create(n);
    corner2 = ShortArray::create(n);
    corner3 = ShortArray::create(n);
    faceMaterial = ByteArray::create(n);
}

// vertexAlias is not sized here; computeNormals adds its length to positionCount, so it must be
// set separately.
void V3dModel::allocVertices(int32_t n) {
    positionCount = n - 8;
    vs = ShortArray::create(n);
    vt = ShortArray::create(n);
    vx = ShortArray::create(n);
    vy = ShortArray::create(n);
    vz = ShortArray::create(n);
}

// Repeated calls multiply up, as each starts from the current values.
void V3dModel::rescale(fixed f) {
    scale = fmul(scale, f);
    offsetX = fmul(offsetX, f);
    offsetY = fmul(offsetY, f);
    offsetZ = fmul(offsetZ, f);
    rescaled = 1;
}

void V3dModel::setOffset(fixed x, fixed y, fixed z) {
    offsetX = x;
    offsetY = y;
    offsetZ = z;
}

namespace {
int16_t clampShort(fixed v) {
    // Without the limits a large component would wrap to the opposite sign: 32768 becomes 32767,
    // not -32768.
    return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}
} // namespace

void computeNormals(V3dModel* model) {
    int32_t entries = model->positionCount + model->vertexAlias.length;
    // positionCount is negative for a model of fewer than eight vertices.
    if (entries < 0) entries = 0;
    model->nx = ShortArray::create(entries);
    model->ny = ShortArray::create(entries);
    model->nz = ShortArray::create(entries);
    model->shades = ShortArray::create(entries);
    auto withoutNormals = [model] {
        model->nx.reset();
        model->ny.reset();
        model->nz.reset();
        model->shades.reset();
    };
    if (model->nx.unallocated() || model->ny.unallocated() || model->nz.unallocated() ||
        model->shades.unallocated())
        return withoutNormals();
    if (entries == 0) return;
    int32_t faces = model->corner1.length;

    if (faces > 0) {
        // Read as signed, so material bytes from 128 up count as no material.
        int32_t first = static_cast<int8_t>(model->faceMaterial[0]);
        if (first >= 0 && first < materialTable.length && materialTable[first] &&
            materialTable[first]->upLit) {
            for (int32_t k = 0; k < entries; ++k) model->ny[k] = 0x7FFF;
            return;
        }
    }

    ByteArray counts = ByteArray::create(entries);
    IntArray sums[3] = {IntArray::create(entries), IntArray::create(entries), IntArray::create(entries)};
    if (counts.unallocated() || sums[0].unallocated() || sums[1].unallocated() || sums[2].unallocated())
        return withoutNormals();
    Ref<Vector> e1(new Vector()), e2(new Vector()), n(new Vector());
    const ShortArray* corners[3] = {&model->corner1, &model->corner2, &model->corner3};
    for (int32_t f = faces - 1; f >= 0; --f) {
        int32_t a[3], r[3];
        for (int32_t c = 0; c < 3; ++c) {
            a[c] = (*corners[c])[f];
            // Coordinates come from the resolved position r, but sums go to the unresolved number
            // a, which keeps an alias's normal apart from that of its position.
            r[c] = model->positionOf(a[c]);
        }
        auto edge = [&](Vector* e, int32_t from, int32_t to) {
            e->setXyz(toFixed(model->vx[from] - model->vx[to]), toFixed(model->vy[from] - model->vy[to]),
                      toFixed(model->vz[from] - model->vz[to]));
        };
        // Both edges point away from the second corner; swapping them would turn the normal round.
        edge(e1.get(), r[0], r[1]);
        edge(e2.get(), r[2], r[1]);
        n->setNormal(e1.get(), e2.get());
        for (int32_t c = 0; c < 3; ++c) {
            sums[0][a[c]] += n->x;
            sums[1][a[c]] += n->y;
            sums[2][a[c]] += n->z;
            counts[a[c]] = static_cast<uint8_t>(counts[a[c]] + 1);
        }
    }
    Ref<Vector> average(new Vector());
    for (int32_t k = 0; k < entries; ++k) {
        int32_t count = static_cast<int8_t>(counts[k]);
        if (count == 0) {
            model->ny[k] = 0x7FFF;
            continue;
        }
        if (count > 1) {
            // Dividing keeps the vector no longer than one face normal; normalize then restores
            // unit length.
            average->setXyz(sums[0][k] / count, sums[1][k] / count, sums[2][k] / count);
        } else {
            average->setXyz(sums[0][k], sums[1][k], sums[2][k]);
        }
        average->normalize();
        model->nx[k] = clampShort(average->x);
        model->ny[k] = clampShort(average->y);
        model->nz[k] = clampShort(average->z);
    }
}
