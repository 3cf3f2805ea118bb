#pragma once
#include <atomic>
#include <cstdint>
#include <memory>

#include "math/Fixed.h"
#include "math/Vector.h"
#include "math/Vmat.h"
#include "media/V3dMaterial.h"
#include "media/V3dModel.h"
#include "render3d/TriangleRasterizer.h"
#include "runtime/CountedArray.h"
#include "scene/Viewport.h"

// The viewport that shows a 3D scene: its children are scene nodes, and a node
// carrying a model is drawn in 3D (so are its descendants). With render workers,
// a model on a large rectangle is drawn in bands of rows on several threads, to
// the same pixels as on one.
//
// Each flush runs layout (camera matrix from the view's position, heading and
// tilt; the light turned into camera space; every 3D node given its camera
// matrix, screen bounds and depth key; the children re-sorted far to near when
// anything must be redrawn), then draws the dirty rectangles: a model node asks
// drawModel to transform, project and rasterize its faces. Visibility between
// models is decided per pixel by the rasterizer's packed depth test.
//
// A size asked for with setSize takes effect at the next applySize (once a
// frame, on the game thread), except for a view never sized before.
class V3dView : public Viewport {
public:
    V3dView();

    // Draws the node's model clipped to the half-open rectangle.
    void drawModel(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    // With render workers, a model node whose children that meet the rectangle are
    // model nodes too (through groups), at most kMaxTreeModels in all, is drawn with
    // them in one share-out of bands: each band goes over the faces of every model
    // in the order the nodes draw, so each pixel gets what drawing them one by one
    // gives it. False (nothing drawn) for any other tree, or without workers.
    bool drawModelTree(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    // With render workers, the model is transformed once and drawn into the
    // rectangles on all the workers, a rectangle a task; what each holds is what
    // drawModel draws into it.
    void drawModelEach(Vsprite* node, const PixelRect* rects, int32_t count) override;
    // The 3D positioning pass (the arguments are ignored).
    void layout(fixed x, fixed y, fixed scale) override;
    // Records the size wanted; applied at once only when the view was never sized.
    void setSize(int32_t w, int32_t h) override;

    // Gives node and each following sibling its camera matrix (node's own matrix,
    // then its position, then `parent`), bounds and depth key.
    virtual void traverse(Vsprite* node, Vmat* parent);
    // Makes a pending size real: a new store and depth buffer, focal length 3.5 x
    // half the smaller side, the optical axis at centreRatio of the height. 1 when
    // the size changed, else 0. Like the store, a depth buffer that cannot be had
    // for want of memory stops the program: no model could be drawn without it.
    virtual int32_t applySize();
    // The camera matrix of the view's position, heading and tilt, as layout makes it.
    void buildCamera(Vmat* camera);
    // Where the world point (x, y, z) is drawn, in fixed-point pixels, by the
    // projection the view gives its picture nodes through `camera` (made by
    // buildCamera: the view's current place, so a camera moved before the next
    // flush projects as that flush will); false (the outputs unchanged) when the
    // point lies within 2.0 in front of the camera, behind it or at farLimit and
    // beyond. `scratch` is overwritten: its m14 is the point's depth.
    bool projectPoint(fixed x, fixed y, fixed z, Vmat* camera, Vmat* scratch, fixed& screenX, fixed& screenY);
    // Moves the optical axis to `ratio` of the height.
    virtual void setCentreRatio(fixed ratio);
    // Transforms vertices first .. end - 1 of `model` by `m` into the shared
    // vertex buffers and projects those at least 2.0 in front; on a model's first
    // full transform it computes its normals and per-vertex shades. False (the
    // model is then neither placed nor drawn this time) when the buffers could
    // not grow for want of memory.
    virtual bool transformModel(V3dModel* model, Vmat* m, int32_t first, int32_t end);

    int32_t focalLength = 0;
    fixed centreRatio = 0x4000;
    Ref<Vector> light;
    Ref<V3dMaterial> currentMaterial;
    angle tilt = 0;
    fixed centreX = 0;
    fixed centreY = 0;
    std::atomic<int32_t> requestedWidth{0};
    std::atomic<int32_t> requestedHeight{0};
    int32_t clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
    fixed farLimit = 0x7FFFFFFF;
    ShortArray depthBuffer;
    TriangleRasterizer rasterizer;

    // Band drawing's limits: a model is drawn in bands only when each band has this
    // many pixels and rows at least, between its highest and lowest vertex. Small
    // enough that a column of a wipe (20 pixels wide) with the tank in it is shared
    // out too: the bands go over only the faces that reach the clip.
    static constexpr int64_t kMinBandArea = 1024;
    static constexpr int32_t kMinBandRows = 16;

    // The most model nodes drawModelTree draws in one go (a tank is three).
    static constexpr int32_t kMaxTreeModels = 16;

private:
    // Points the rasterizer at the store and depth buffer, clipped to the rectangle
    // (which the view's clip fields record); false, with nothing changed, when they
    // do not hold the view's size.
    bool startDrawing(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Transforms the node's model for drawing; false when it is not drawn (no model
    // or camera matrix, or no memory for the vertex buffers). The model's face drawn
    // last leaves its material current.
    bool transformForDrawing(Vsprite* node);
    // Draws the models of `nodes`, in order, clipped to the rectangle: face by face
    // on one thread; with render workers, the faces that can reach the clip are
    // gathered first (corners and all) and drawn in bands of rows when they cover
    // enough of it.
    void drawModels(Vsprite* const* nodes, int32_t count, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Narrows rows [top, bottom) to the vertices of the model just transformed,
    // when every one of them is in front.
    void modelRows(const V3dModel* model, int32_t& top, int32_t& bottom) const;
    // How many bands rows [top, bottom) of the current clip are drawn in (1: on
    // this thread alone).
    int32_t bandsFor(int32_t top, int32_t bottom) const;
    // A face gathered for the bands: its corners, its material and the rows it can reach.
    struct BandFace {
        ScreenVertex corners[3];
        const V3dMaterial* material = nullptr;
        int32_t top = 0, bottom = 0;
    };
    // Room for `faces` gathered faces; false when it cannot be had.
    bool reserveBandFaces(int64_t faces);
    // Draws the first `kept` gathered faces: in `bands` bands of rows [top, bottom)
    // (the first and last taking the rest of the clip) with the profile of
    // `profiled`, or on this thread when bands is 1.
    void drawBandFaces(int32_t kept, int32_t top, int32_t bottom, int32_t bands, const V3dModel* profiled);

    // How the drawing work of a model drawn in bands spreads over its rows, learnt
    // from the time each band took: kProfileBins bins from its highest row to its
    // lowest, each holding its share of the work (1 on average). Band cuts follow
    // it so that the bands take about as long each; where the cuts fall changes
    // only who draws which rows, never a pixel.
    static constexpr int32_t kProfileBins = 64;
    struct BandProfile {
        const V3dModel* model = nullptr;
        uint32_t lastUse = 0;
        float work[kProfileBins] = {};
    };
    // The profile of `model`; a model without one gets an even one, in the place of
    // the profile used longest ago.
    BandProfile& profileOf(const V3dModel* model);
    // Cuts rows [top, bottom) into `bands` bands of about equal work by the profile:
    // edges[1 .. bands - 1], rising, inside [top, bottom].
    static void cutBands(const BandProfile& profile, int32_t top, int32_t bottom, int32_t bands,
                         int32_t* edges);
    // Folds the times the bands just took (edges[0 .. bands], seconds[0 .. bands - 1])
    // into the profile of rows [top, bottom).
    static void learnBands(BandProfile& profile, int32_t top, int32_t bottom, int32_t bands,
                           const int32_t* edges, const double* seconds);

    BandProfile m_profiles[8];
    // The gathered faces: grows to the most faces drawn at once, and never shrinks.
    std::unique_ptr<BandFace[]> m_bandFaces;
    int32_t m_bandFaceCapacity = 0;
    uint32_t m_profileClock = 0;
};

// The shared vertex buffers, indexed by vertex number: camera x, y, z, screen x,
// y and inverse depth. They grow to the largest model drawn and never shrink.
struct VertexBuffers {
    IntArray cameraX, cameraY, cameraZ, screenX, screenY, invZ;
};
extern VertexBuffers vertexBuffers;
