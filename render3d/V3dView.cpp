/*
 * Places a tree of nodes in camera space, works out their bounds and depths, and draws their
 * models through the rasterizer, on several threads when that pays. Layout builds the camera
 * matrix, then traverse combines matrices from parent to child and projects bounds only for nodes
 * whose stamp changed; drawing later reuses the matrices left in the nodes. Drawing transforms a
 * model's vertices into the shared vertexBuffers, so its faces must be drawn or copied before the
 * next model is transformed. Large drawings are cut into row bands, and the time each band took
 * shifts the cuts for the next drawing of that model.
 */
#include "render3d/V3dView.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <memory>
#include <new>

#include "media/ModelPackage.h"

// One set of buffers for everything that transforms: each transformModel call overwrites the range
// it covers, so the contents belong to the model transformed last.
VertexBuffers vertexBuffers;

namespace {
// Adds as unsigned so that overflow wraps instead of being undefined: 0x7FFFFFFF plus 1 gives the
// most negative value. The change stamps and the screen coordinates both rely on this.
inline int32_t wrapSum(std::initializer_list<int32_t> terms) {
    uint32_t sum = 0;
    for (int32_t t : terms) sum += static_cast<uint32_t>(t);
    return static_cast<int32_t>(sum);
}
} // namespace

V3dView::V3dView() : light(new Vector()) {
    m_viewMatrix = new Vmat();
}

// Only records the wanted size, except while the width is still zero, when it is applied at once.
// Later changes wait for applySize, so the buffers and the projection do not change under a
// drawing that is using the old size.
void V3dView::setSize(int32_t w, int32_t h) {
    if (w == m_width && h == m_height && w == requestedWidth.load() && h == requestedHeight.load()) return;
    requestedWidth.store(w);
    requestedHeight.store(h);
    if (m_width == 0) applySize();
}

// Takes over the requested size and returns 1, or returns 0 when it is already in force.
// Everything derived from the size is recomputed here: focal length, projection centre and depth
// buffer.
int32_t V3dView::applySize() {
    int32_t w = requestedWidth.load();
    int32_t h = requestedHeight.load();
    if (w == m_width && h == m_height) return 0;
    Viewport::setSize(w, h);
    // Half the shorter side times 3.5, since 0x1C000 is 3.5 with 15 fraction bits: a 200 by 100
    // view gives 50 * 3.5 = 175.
    focalLength = static_cast<int32_t>((static_cast<int64_t>(std::min(w, h) >> 1) * 0x1C000) >> 15);
    centreY = static_cast<int32_t>(static_cast<uint32_t>(h) * static_cast<uint32_t>(centreRatio));
    // The shift by 14 is half the width with 15 fraction bits, so a width of 200 puts the centre
    // at 100.0.
    centreX = static_cast<int32_t>(static_cast<uint32_t>(w) << 14);
    // The product is taken in 64 bits so that a size too large for the buffer is seen before it is
    // narrowed to 32 bits.
    int64_t pixels = static_cast<int64_t>(w) * h;
    bool representable = pixels >= 0 && pixels <= 0x3FFFFFFF;
    depthBuffer =
        representable ? ShortArray::createRequired(static_cast<int32_t>(pixels)) : ShortArray::create(-1);
    return 1;
}

// Uses the applied height, not a requested one; applySize repeats the calculation when the size
// changes. The new centreY enters the stamps in traverse, so the next layout projects the nodes
// again.
void V3dView::setCentreRatio(fixed ratio) {
    centreRatio = ratio;
    centreY = static_cast<int32_t>(static_cast<uint32_t>(m_height) * static_cast<uint32_t>(ratio));
}

// Moves the world so that the camera sits at the origin before turning it by yaw and then tilt;
// turning first would swing the offset as well. The last step negates z, because the code that
// follows takes points in front of the camera to have positive depth.
void V3dView::buildCamera(Vmat* camera) {
    camera->setIdentity();
    camera->translate(-m_x, -m_y, -m_z);
    camera->rotateY(m_yaw);
    camera->rotateX(tilt);
    camera->mulEntries(0x8000, 0, 0, 0, 0, 0x8000, 0, 0, 0, 0, -0x8000, 0, 0, 0, 0, 0x8000);
}

bool V3dView::projectPoint(fixed x, fixed y, fixed z, Vmat* camera, Vmat* scratch, fixed& screenX,
                           fixed& screenY) {
    // The picture nodes' projection (traverse): the point as a node's translation.
    scratch->setIdentity();
    scratch->translate(x, y, z);
    scratch->mul(camera);
    const fixed depth = scratch->m14;
    if (depth <= 0x10000 || depth >= farLimit) return false;
    const int64_t k = static_cast<int64_t>(focalLength) * finv30(depth);
    screenX = wrapSum({centreX, static_cast<int32_t>((scratch->m12 * k) >> 30)});
    // The y term is negated because y grows upwards in camera space while screen rows grow
    // downwards.
    screenY = wrapSum({centreY, -static_cast<int32_t>((scratch->m13 * k) >> 30)});
    return true;
}

void V3dView::layout(fixed, fixed, fixed) {
    Vmat* camera = m_viewMatrix.get();
    buildCamera(camera);
    light->setXyz(0, -0x8000, 0);
    // The light is turned by the camera's rotation so that it is in the same space as the
    // transformed vertices when transformModel shades a model.
    camera->rotateVectorInPlace(light.get());
    // Must come before the sorting below, which depends on the m_depth values that this pass
    // refreshes.
    traverse(m_firstChild.get(), camera);
    if (m_dirtyCount != 0) {
        // Re-sort far to near: insertByDepth keeps equal keys in their old order.
        Ref<Vsprite> node = m_firstChild;
        // The list is emptied first and each node is unlinked before it is inserted again. The
        // references in node and next keep the nodes alive while no list holds them.
        m_firstChild = nullptr;
        while (node) {
            Ref<Vsprite> next = node->m_next;
            node->m_next = nullptr;
            node->m_parent = nullptr;
            insertByDepth(node.get());
            node = next;
        }
    }
}

// Handles a list of siblings, descending into children after their parent's matrix is ready. A
// node counts as 3D if it has a model, already has a matrix, or its first child has a model; other
// nodes get the plain 2D layout at scale 1.0.
void V3dView::traverse(Vsprite* node, Vmat* parent) {
    for (; node; node = node->m_next.get()) {
        bool is3d =
            node->m_model || node->m_viewMatrix || (node->m_firstChild && node->m_firstChild->m_model);
        if (!is3d) {
            node->layout(0, 0, 0x8000);
            continue;
        }
        if (!node->m_viewMatrix) node->m_viewMatrix = new Vmat();
        Vmat* v = node->m_viewMatrix.get();
        // The order gives the node's own transform, then its position, then the parent's matrix,
        // so v takes the node's local points straight to camera space.
        v->copyFrom(node);
        v->translate(node->m_x, node->m_y, node->m_z);
        v->mul(parent);

        if (V3dModel* model = node->m_model.get()) {
            // The stamp gathers what the projected bounds depend on; focalLength and centreX need
            // no term of their own because they follow from the width and height. An equal stamp
            // skips the transform and keeps the old bounds and depth.
            int32_t s = wrapSum({v->checksum(), centreY, m_width, m_height});
            if (s != node->m_stamp) {
                node->m_stamp = s;
                int32_t n = model->vx.length;
                // The last eight vertices serve as the model's bounding points, so layout
                // transforms just these and leaves the rest until drawing. A model with fewer than
                // eight vertices is hidden.
                if (n >= 8 && !transformModel(model, v, n - 8, n)) n = 0; // no memory: hidden this time
                fixed zmin = 0x7FFFFFFF;
                int32_t near = 0;
                fixed sxMin = 0x7FFFFFFF, sxMax = static_cast<int32_t>(0x80000000u);
                fixed syMin = 0x7FFFFFFF, syMax = static_cast<int32_t>(0x80000000u);
                for (int32_t k = n - 8; k < n && n >= 8; ++k) {
                    fixed cz = vertexBuffers.cameraZ[k];
                    if (cz > farLimit) {
                        near = 8; // beyond the far limit: hidden
                        break;
                    }
                    zmin = std::min(zmin, cz);
                    // A point nearer than 2.0 has no screen position, so it counts towards zmin
                    // but not towards the screen bounds. If all eight are that near, near reaches
                    // 8 and the model is hidden.
                    if (cz < 0x10000) {
                        ++near;
                        continue;
                    }
                    sxMin = std::min(sxMin, vertexBuffers.screenX[k]);
                    sxMax = std::max(sxMax, vertexBuffers.screenX[k]);
                    syMin = std::min(syMin, vertexBuffers.screenY[k]);
                    syMax = std::max(syMax, vertexBuffers.screenY[k]);
                }
                if (n < 8 || sxMin >= sxMax || syMin >= syMax || near == 8) {
                    node->m_depth = 0;
                    node->setBounds(0, 0, 0, 0);
                } else {
                    node->m_depth = zmin;
                    // Minimums round down and maximums round up so that partly covered pixels stay
                    // inside: 2.5 (0x14000) becomes 2 as a left edge and 3 as a right edge.
                    if (!node->setBounds(sxMin >> 15, syMin >> 15, wrapSum({sxMax, 0x7FFF}) >> 15,
                                         wrapSum({syMax, 0x7FFF}) >> 15))
                        node->invalidateAll();
                }
                // Passes the depth up so that a group holding a model is sorted by that model's
                // distance.
                if (node->m_parent) node->m_parent->m_depth = node->m_depth;
            }
        } else if (node->m_pictureIndex != -1) {
            // A picture also depends on its index, scale and opacity, so a change in one of these
            // has to alter the stamp although the matrix stays the same.
            int32_t s = wrapSum(
                {v->checksum(), static_cast<int32_t>(static_cast<uint32_t>(node->m_pictureIndex) * 0x800000u),
                 node->m_scale, node->m_opacity, centreY, m_width, m_height});
            if (s != node->m_stamp) {
                node->m_stamp = s;
                fixed z = v->m14;
                if (z <= 0x10000 || z >= farLimit) {
                    // Zero width hides the picture; its depth keeps the last value.
                    node->m_left = node->m_right = 0;
                } else {
                    node->m_depth = z;
                    int64_t k = static_cast<int64_t>(focalLength) * finv30(z);
                    // Invalidated before and after placing, so that both the area the picture
                    // leaves and the one it takes are repainted.
                    node->invalidateAll();
                    node->place(wrapSum({centreX, static_cast<int32_t>((v->m12 * k) >> 30)}),
                                wrapSum({centreY, -static_cast<int32_t>((v->m13 * k) >> 30)}),
                                static_cast<int32_t>((node->m_scale * k) >> 30));
                    node->invalidateAll();
                }
            }
        }
        // Children are visited below a model or a node of zero width, which acts as a group; a
        // picture that has a width keeps its children out of this pass.
        if (node->m_firstChild && (node->m_model || node->m_width == 0))
            traverse(node->m_firstChild.get(), v);
    }
}

// Transforms vertices first to end - 1 to camera space and projects them, writing each result at
// the vertex's own index. Returns false only when the buffers cannot be allocated.
bool V3dView::transformModel(V3dModel* model, Vmat* m, int32_t first, int32_t end) {
    VertexBuffers& b = vertexBuffers;
    // Testing cameraX alone is enough, because the six buffers are created together and, if one
    // fails, reset together. Growing them discards earlier contents.
    if (!b.cameraX.data || b.cameraX.length < end) {
        IntArray* buffers[] = {&b.cameraX, &b.cameraY, &b.cameraZ, &b.screenX, &b.screenY, &b.invZ};
        bool complete = true;
        for (IntArray* buffer : buffers) {
            *buffer = IntArray::create(end);
            complete = complete && !buffer->unallocated();
        }
        if (!complete) {
            for (IntArray* buffer : buffers) buffer->reset();
            return false;
        }
    }
    if (end > model->vx.length) end = model->vx.length;
    // Has to be set before the project calls below, which use this focal length and centre.
    rasterizer.setProjection(focalLength, centreX, centreY);
    const int64_t scale = model->scale;
    const int16_t* xs = model->vx.data;
    const int16_t* ys = model->vy.data;
    const int16_t* zs = model->vz.data;
    for (int32_t v = first; v < end; ++v) {
        uint32_t x = static_cast<uint32_t>(xs[v]), y = static_cast<uint32_t>(ys[v]),
                 z = static_cast<uint32_t>(zs[v]);
        auto rx = static_cast<int32_t>(x * static_cast<uint32_t>(m->m0) + y * static_cast<uint32_t>(m->m4) +
                                       z * static_cast<uint32_t>(m->m8));
        auto ry = static_cast<int32_t>(x * static_cast<uint32_t>(m->m1) + y * static_cast<uint32_t>(m->m5) +
                                       z * static_cast<uint32_t>(m->m9));
        auto rz = static_cast<int32_t>(x * static_cast<uint32_t>(m->m2) + y * static_cast<uint32_t>(m->m6) +
                                       z * static_cast<uint32_t>(m->m10));
        // The matrix product has 15 fraction bits and scale has 30. With an identity matrix, x =
        // 100 gives 100.0, which a scale of 0x40000000 keeps and 0x20000000 halves to 50.0.
        fixed cx = wrapSum({m->m12, static_cast<int32_t>((rx * scale) >> 30)});
        fixed cy = wrapSum({m->m13, static_cast<int32_t>((ry * scale) >> 30)});
        fixed cz = wrapSum({m->m14, static_cast<int32_t>((rz * scale) >> 30)});
        b.cameraX[v] = cx;
        b.cameraY[v] = cy;
        b.cameraZ[v] = cz;
        if (cz < 0x10000) {
            // Marks the vertex as too near to project. Its screenX and screenY are not written and
            // may hold another model's values, so invZ must be checked before they are used.
            b.invZ[v] = kUnprojected;
        } else {
            ProjectedPoint p = rasterizer.project(cx, cy, cz);
            b.invZ[v] = p.invZ;
            b.screenX[v] = p.sx;
            b.screenY[v] = p.sy;
        }
    }
    if (first == 0 && !model->nx.data) {
        computeNormals(model);
        const int32_t lx = light->x, ly = light->y, lz = light->z;
        for (int32_t k = 0; k < model->shades.length; ++k) {
            auto q = static_cast<int32_t>(static_cast<uint32_t>(lz) * static_cast<uint32_t>(model->nz[k]) +
                                          static_cast<uint32_t>(ly) * static_cast<uint32_t>(model->ny[k]) +
                                          static_cast<uint32_t>(lx) * static_cast<uint32_t>(model->nx[k])) >>
                     15;
            // Maps the light's dot product, from -32768 to 32767, onto 0 to -32767: q = 0 gives
            // -16384 and q = 16384 gives -24576. The result therefore fits in 16 bits.
            model->shades[k] = static_cast<int16_t>(-16384 - (q >> 1));
        }
    }
    return true;
}

namespace {
// The material a rasterizer's faces are drawn with, bound only when it changes.
struct MaterialBinding {
    const V3dMaterial* material = nullptr;
    const int32_t* texels = nullptr;
    bool bound = false;

    // Points the rasterizer at the material's texture (or its flat colour).
    void use(TriangleRasterizer& raster, const V3dMaterial* m) {
        const V3dTexture* texture = m ? m->texture.get() : nullptr;
        const int32_t* t = texture ? texture->texels.data : nullptr;
        // The texels are compared as well as the material, since a material's texture data can
        // change while the pointer stays the same. The bound flag makes the first call go through
        // even for a null material, which would otherwise match the initial values.
        if (bound && m == material && t == texels) return;
        bound = true;
        material = m;
        texels = t;
        if (t) {
            raster.setTexture(t, texture->sizeLog2, texture->coordShift);
        } else {
            // No texture, or one not bound: flat in the material's colour (mid grey without one).
            int32_t colour =
                m && !texture && (m->colour & 0xFFFFFF) ? m->colour & 0xFFFFFF : kMissingTextureColour;
            raster.setTexture(nullptr, 0, 0);
            raster.setFlatColour(colour);
        }
    }
};

// The material of face f, or null.
V3dMaterial* faceMaterial(const V3dModel* model, int32_t f) {
    // The index is read as signed, so a stored byte of 0xFF becomes -1 and means no material; an
    // index past the end of the table also gives null.
    int32_t index = static_cast<int8_t>(model->faceMaterial[f]);
    return index >= 0 && index < materialTable.length ? materialTable[index].get() : nullptr;
}

// The corners of face f of a model whose vertices transformModel has just transformed.
void faceCorners(const V3dModel* model, int32_t f, ScreenVertex p[3]) {
    const VertexBuffers& b = vertexBuffers;
    const int16_t* shades = model->shades.data;
    const int32_t a[3] = {model->corner1[f], model->corner2[f], model->corner3[f]};
    for (int i = 0; i < 3; ++i) {
        // Shades are looked up by the corner index and everything else by the position it maps to,
        // so corners that share a position can still be shaded differently.
        int32_t r = model->positionOf(a[i]);
        p[i].x = b.cameraX[r];
        p[i].y = b.cameraY[r];
        p[i].z = b.cameraZ[r];
        p[i].s = static_cast<int32_t>(static_cast<uint32_t>(model->vs[r]) << 15);
        p[i].t = static_cast<int32_t>(static_cast<uint32_t>(model->vt[r]) << 15);
        p[i].sx = b.screenX[r];
        p[i].sy = b.screenY[r];
        p[i].invZ = b.invZ[r];
        p[i].shade = shades ? shades[a[i]] * 256 : 0;
    }
}

// Draws face f of a model whose vertices transformModel has just transformed.
// Only reads the model, the materials and the vertex buffers, and counts no
// references, so that several threads can draw bands of one model at once.
void drawFace(const V3dModel* model, TriangleRasterizer& raster, MaterialBinding& binding, int32_t f) {
    binding.use(raster, faceMaterial(model, f));
    ScreenVertex p[3];
    faceCorners(model, f, p);
    raster.drawTriangle(p[0], p[1], p[2]);
}

// Draws every face of the model, last face first.
void drawFaces(const V3dModel* model, TriangleRasterizer& raster) {
    MaterialBinding binding;
    for (int32_t f = model->corner1.length - 1; f >= 0; --f) drawFace(model, raster, binding, f);
}
} // namespace

void V3dView::drawModel(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Vsprite* const one[1] = {node};
    drawModels(one, 1, x0, y0, x1, y1);
}

// Draws the node and its model descendants in one go. Returns false before anything has been drawn
// if there is one thread, too many models or a child without a model, and the caller must then
// draw the tree itself.
bool V3dView::drawModelTree(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!renderWorkers || renderWorkers->threads() <= 1) return false;
    // The model nodes in the order draw and drawChildren would reach them: the node,
    // then each child that meets the rectangle and its own children, through groups.
    Vsprite* nodes[kMaxTreeModels];
    int32_t count = 0;
    nodes[count++] = node;
    const auto gather = [&](auto& self, Vsprite* parent) -> bool {
        for (Vsprite* c = parent->m_firstChild.get(); c; c = c->m_next.get()) {
            // A zero-width group has no rectangle to test, so its children are examined directly.
            // A child with a width that misses the rectangle is skipped together with its own
            // children.
            if (c->m_width == 0) {
                if (!self(self, c)) return false;
                continue;
            }
            if (std::max(x0, c->m_left) >= std::min(x1, c->m_right) ||
                std::max(y0, c->m_top) >= std::min(y1, c->m_bottom))
                continue;
            if (!c->m_model || count == kMaxTreeModels) return false; // drawn its own way
            nodes[count++] = c;
            if (!self(self, c)) return false;
        }
        return true;
    };
    if (!gather(gather, node)) return false;
    drawModels(nodes, count, x0, y0, x1, y1);
    return true;
}

bool V3dView::startDrawing(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Refuses to draw unless both buffers hold width times height entries, because the rasterizer
    // indexes them by row * width + x.
    if (!m_store.data || !depthBuffer.data || static_cast<int64_t>(m_width) * m_height > m_store.length ||
        static_cast<int64_t>(m_width) * m_height > depthBuffer.length)
        return false;
    clipLeft = x0;
    clipTop = y0;
    clipRight = x1;
    clipBottom = y1;
    rasterizer.setTarget(m_store.data, depthBuffer.data, m_width, m_height);
    rasterizer.setClip(x0, y0, x1, y1);
    return true;
}

// Transforms the vertices that faces use, up to positionCount. Returns false if the node has no
// model, has no matrix from a layout yet, or memory ran out. It also sets currentMaterial to the
// material of face 0.
bool V3dView::transformForDrawing(Vsprite* node) {
    V3dModel* model = node->m_model.get();
    if (!model || !node->m_viewMatrix ||
        !transformModel(model, node->m_viewMatrix.get(), 0, model->positionCount))
        return false;
    if (model->corner1.length > 0) currentMaterial = faceMaterial(model, 0);
    return true;
}

void V3dView::drawModels(Vsprite* const* nodes, int32_t count, int32_t x0, int32_t y0, int32_t x1,
                         int32_t y1) {
    if (!startDrawing(x0, y0, x1, y1)) return;
    // One thread: face by face, model by model, as they come.
    if (!renderWorkers || renderWorkers->threads() <= 1) {
        for (int32_t i = 0; i < count; ++i)
            if (transformForDrawing(nodes[i])) drawFaces(nodes[i]->m_model.get(), rasterizer);
        return;
    }
    // A model alone that does not cover enough rows for bands: face by face here,
    // without gathering its faces first.
    bool firstTransformed = false;
    // A single model is transformed early because its row span decides whether bands are
    // worthwhile; firstTransformed stops the loop below from transforming it again.
    if (count == 1) {
        if (!transformForDrawing(nodes[0])) return;
        firstTransformed = true;
        int32_t top = rasterizer.clipTop(), bottom = rasterizer.clipBottom();
        modelRows(nodes[0]->m_model.get(), top, bottom);
        if (bandsFor(top, bottom) <= 1) {
            drawFaces(nodes[0]->m_model.get(), rasterizer);
            return;
        }
    }
    // The faces that can leave a pixel in the clip, in drawing order, with their
    // corners, material and the rows they can reach (missesClip, bandReach:
    // leaving the others out changes no pixel), and the rows the models span.
    const int32_t first = rasterizer.clipTop(), last = rasterizer.clipBottom();
    int32_t top = INT32_MAX, bottom = INT32_MIN;
    int32_t kept = 0;
    const V3dModel* profiled = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        if (!(i == 0 && firstTransformed) && !transformForDrawing(nodes[i])) continue;
        const V3dModel* model = nodes[i]->m_model.get();
        if (!profiled) profiled = model;
        int32_t modelTop = first, modelBottom = last;
        modelRows(model, modelTop, modelBottom);
        top = std::min(top, modelTop);
        bottom = std::max(bottom, modelBottom);
        const int32_t faceCount = model->corner1.length;
        // Room is reserved for all of the model's faces before any is added, so the inner loop
        // needs no check. On failure the kept faces are drawn first, which preserves the drawing
        // order, and this model's vertices are still in the buffers for drawFaces.
        if (!reserveBandFaces(static_cast<int64_t>(kept) + faceCount)) {
            // No memory for the list: what is kept so far, then the rest face by face.
            drawBandFaces(kept, first, last, 1, nullptr);
            drawFaces(model, rasterizer);
            for (int32_t j = i + 1; j < count; ++j)
                if (transformForDrawing(nodes[j])) drawFaces(nodes[j]->m_model.get(), rasterizer);
            return;
        }
        for (int32_t f = faceCount - 1; f >= 0; --f) {
            BandFace& face = m_bandFaces[kept];
            // Corners are copied by value because the next model's transform overwrites the vertex
            // buffers.
            faceCorners(model, f, face.corners);
            if (rasterizer.missesClip(face.corners[0], face.corners[1], face.corners[2])) continue;
            face.material = faceMaterial(model, f);
            // The widest range is the starting value, so a face whose limits bandReach leaves
            // alone is drawn in every band.
            face.top = INT32_MIN;
            face.bottom = INT32_MAX;
            rasterizer.bandReach(face.corners[0], face.corners[1], face.corners[2], face.top, face.bottom);
            ++kept;
        }
    }
    if (!profiled) return;
    top = std::max(top, first);
    bottom = std::min(bottom, last);
    drawBandFaces(kept, top, bottom, bandsFor(top, bottom), profiled);
}

bool V3dView::reserveBandFaces(int64_t faces) {
    if (faces <= m_bandFaceCapacity) return true;
    if (faces > INT32_MAX / 2) return false;
    // At least doubles the list, so repeated growth stays cheap: a capacity of 100 becomes 200 for
    // 120 faces, but 500 for 500. The limit above keeps the doubled value within 32 bits. If
    // allocation fails the old list is untouched.
    const auto capacity = static_cast<int32_t>(std::max<int64_t>(faces, 2 * int64_t{m_bandFaceCapacity}));
    std::unique_ptr<BandFace[]> grown(new (std::nothrow) BandFace[capacity]);
    if (!grown) return false;
    std::copy(m_bandFaces.get(), m_bandFaces.get() + m_bandFaceCapacity, grown.get());
    m_bandFaces = std::move(grown);
    m_bandFaceCapacity = capacity;
    return true;
}

void V3dView::drawBandFaces(int32_t kept, int32_t top, int32_t bottom, int32_t bands,
                            const V3dModel* profiled) {
    const BandFace* const faces = m_bandFaces.get();
    // Draws the kept faces that reach rows [bandTop, bandBottom) with `raster`.
    const auto drawBand = [faces, kept](TriangleRasterizer& raster, int32_t bandTop, int32_t bandBottom) {
        MaterialBinding binding;
        for (const BandFace* face = faces; face < faces + kept; ++face) {
            // Both ranges exclude their end, so a face reaching rows 10 to 20 is skipped by a band
            // that starts at 20.
            if (face->top >= bandBottom || face->bottom <= bandTop) continue;
            binding.use(raster, face->material);
            raster.drawTriangle(face->corners[0], face->corners[1], face->corners[2]);
        }
    };
    if (bands <= 1 || !profiled) {
        drawBand(rasterizer, INT32_MIN, INT32_MAX);
        return;
    }
    // The bands share out the rows the models span, the first and last taking the
    // rest of the clip.
    BandProfile& profile = profileOf(profiled);
    int32_t edges[RenderWorkers::kMaxThreads + 1];
    cutBands(profile, top, bottom, bands, edges);
    // The outer edges widen to the whole clip, so that the bands together cover every clip row
    // even if a face reaches beyond the measured span.
    edges[0] = rasterizer.clipTop();
    edges[bands] = rasterizer.clipBottom();
    double seconds[RenderWorkers::kMaxThreads] = {};
    renderWorkers->run(bands, [&](int32_t, int32_t band) {
        const auto start = std::chrono::steady_clock::now();
        // Each band works on its own copy, since binding a material changes the rasterizer. The
        // copies share the pixel and depth buffers but keep to separate rows, and each band draws
        // its faces in list order, so no locking is needed.
        TriangleRasterizer raster = rasterizer;
        raster.setRowBand(edges[band], edges[band + 1]);
        drawBand(raster, edges[band], edges[band + 1]);
        seconds[band] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
    learnBands(profile, top, bottom, bands, edges, seconds);
}

// Transforms the model once and draws the rectangles in parallel. The rectangles must not overlap,
// or two threads would write the same pixels and depths.
void V3dView::drawModelEach(Vsprite* node, const PixelRect* rects, int32_t count) {
    if (count <= 1 || !renderWorkers || renderWorkers->threads() <= 1) {
        Vsprite::drawModelEach(node, rects, count);
        return;
    }
    // The view's clip as drawing the last rectangle leaves it.
    const PixelRect& last = rects[count - 1];
    if (!startDrawing(last.x0, last.y0, last.x1, last.y1) || !transformForDrawing(node)) return;
    const V3dModel* model = node->m_model.get();
    renderWorkers->run(count, [&](int32_t, int32_t k) {
        TriangleRasterizer raster = rasterizer;
        raster.setClip(rects[k].x0, rects[k].y0, rects[k].x1, rects[k].y1);
        drawFaces(model, raster);
    });
}

// Narrows the given range to the rows the model covers. If a vertex is unprojected the range stays
// as it was, because the model's extent on screen is then unknown.
void V3dView::modelRows(const V3dModel* model, int32_t& top, int32_t& bottom) const {
    // The rows of the projected vertices, when all of them are projected.
    const VertexBuffers& b = vertexBuffers;
    fixed highest = 0x7FFFFFFF, lowest = static_cast<int32_t>(0x80000000u);
    bool projected = true;
    for (int32_t v = 0; v < model->positionCount && projected; ++v) {
        projected = b.invZ[v] != kUnprojected;
        highest = std::min(highest, b.screenY[v]);
        lowest = std::max(lowest, b.screenY[v]);
    }
    if (projected && model->positionCount > 0) {
        top = std::max(top, highest >> 15);
        // Rounds up in 64 bits, where adding 0x7FFF cannot overflow: a lowest point at 20.25 gives
        // 21, the first row past the model.
        bottom = std::min(bottom, static_cast<int32_t>((static_cast<int64_t>(lowest) + 0x7FFF) >> 15));
    }
}

int32_t V3dView::bandsFor(int32_t top, int32_t bottom) const {
    if (!renderWorkers || renderWorkers->threads() <= 1) return 1;
    const int64_t area =
        static_cast<int64_t>(rasterizer.clipRight() - rasterizer.clipLeft()) * (bottom - top);
    if (bottom - top <= 0 || area < kMinBandArea) return 1;
    // Each band needs enough area and enough rows to repay its thread. With 8 threads, five times
    // kMinBandArea and three times kMinBandRows, the result is 3. Too few rows can give 0, which
    // callers treat like 1.
    const int64_t most = std::min<int64_t>(area / kMinBandArea, (bottom - top) / kMinBandRows);
    return static_cast<int32_t>(std::min<int64_t>(renderWorkers->threads(), most));
}

// Finds the model's profile by pointer, or takes over the slot unused for longest. A new profile
// has equal weights, so its first cuts are evenly spaced.
V3dView::BandProfile& V3dView::profileOf(const V3dModel* model) {
    ++m_profileClock;
    BandProfile* oldest = &m_profiles[0];
    for (BandProfile& p : m_profiles) {
        if (p.model == model) {
            p.lastUse = m_profileClock;
            return p;
        }
        if (m_profileClock - p.lastUse > m_profileClock - oldest->lastUse) oldest = &p;
    }
    oldest->model = model;
    oldest->lastUse = m_profileClock;
    std::fill(std::begin(oldest->work), std::end(oldest->work), 1.0f);
    return *oldest;
}

// Chooses the inner edges so that each band gets an equal share of the profile's work; the caller
// fills in the first and last edge. With equal weights, 4 bands over rows 100 to 300 are cut near
// 150, 200 and 250.
void V3dView::cutBands(const BandProfile& profile, int32_t top, int32_t bottom, int32_t bands,
                       int32_t* edges) {
    double total = 0;
    for (float w : profile.work) total += w;
    const double rowsPerBin = static_cast<double>(bottom - top) / kProfileBins;
    int32_t bin = 0;
    double before = 0;
    int32_t previous = top;
    for (int32_t band = 1; band < bands; ++band) {
        const double share = total * band / bands;
        while (bin < kProfileBins - 1 && before + profile.work[bin] < share) before += profile.work[bin++];
        const double within =
            profile.work[bin] > 0 ? std::clamp((share - before) / profile.work[bin], 0.0, 1.0) : 0.0;
        const auto row = top + static_cast<int32_t>((bin + within) * rowsPerBin);
        // Keeps the edges in ascending order and within the span. Two edges may coincide, which
        // leaves an empty band.
        previous = std::clamp(row, previous, bottom);
        edges[band] = previous;
    }
}

// Needs bottom above top, which holds whenever bandsFor has returned more than one band.
void V3dView::learnBands(BandProfile& profile, int32_t top, int32_t bottom, int32_t bands,
                         const int32_t* edges, const double* seconds) {
    // Each band's time spread evenly over its rows, gathered into the bins.
    double measured[kProfileBins] = {};
    const double binsPerRow = static_cast<double>(kProfileBins) / (bottom - top);
    double sum = 0;
    for (int32_t band = 0; band < bands; ++band) {
        // The outer edges were widened to the clip, so they are cut back to the span that the bins
        // describe.
        const int32_t lo = std::max(edges[band], top), hi = std::min(edges[band + 1], bottom);
        if (lo >= hi || !(seconds[band] > 0)) continue;
        // A band of 50 rows at 2 rows per bin covers 25 bins, so each full bin receives a
        // twenty-fifth of its time; bins partly covered at the ends receive less, by overlap.
        const double perBin = seconds[band] / ((hi - lo) * binsPerRow);
        const double from = (lo - top) * binsPerRow, to = (hi - top) * binsPerRow;
        for (auto i = static_cast<int32_t>(from); i < kProfileBins && i < to; ++i) {
            const double overlap = std::min(to, i + 1.0) - std::max(from, static_cast<double>(i));
            if (overlap > 0) measured[i] += perBin * overlap;
        }
        sum += seconds[band];
    }
    if (!(sum > 0)) return;
    // Half the old profile, half the new measure: one slow band (the system took the
    // thread away for a while) moves the cuts only a little.
    for (int32_t i = 0; i < kProfileBins; ++i) {
        // Scaled so that the bins average 1, like a fresh profile, which makes slow and fast
        // drawings comparable. An old weight of 1.0 and a new one of 3.0 give 2.0; the floor of
        // 0.01 keeps every bin's weight positive for cutBands.
        const auto now = static_cast<float>(measured[i] / sum * kProfileBins);
        profile.work[i] = std::max(0.5f * profile.work[i] + 0.5f * now, 0.01f);
    }
}
