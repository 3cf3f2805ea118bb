#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "media/Vilib.h"
#include "render3d/VpolyTerrain.h"
#include "scene/Viewport.h"

// The battlefield ground in perspective, and the game's camera.
//
// One ray per screen column marches across the height grid (steps doubling over
// open ground and backing off near hits, 192 units at most); ground pixels carry
// their distance + 2 in whole units in the top byte and the sky 255, so models
// and pictures drawn afterwards are hidden behind hills. The last image is kept
// in the view's own store and rendered again only when the camera moved or the
// ground changed (m_render). Picture children are placed in 3D by placeChild and
// drawn after the ground with their distance as depth.
//
// The camera is the node itself: position m_x, m_y, m_z and heading m_yaw;
// forward on the ground is (sin h, -cos h), screen right (cos h, sin h).
class Vterrain : public Viewport {
public:
    Vterrain(int32_t width, int32_t height);

    void draw(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) override;
    // Full-height bands that tile the view from left to right: the ground all at
    // once (rendered on every worker when the camera moved), then the pictures
    // band by band. Anything else as the base class draws it.
    void drawEach(const IntArray& target, int32_t stride, int32_t height, const PixelRect* rects,
                  int32_t count) override;
    // The positioning pass: renderChangeDetect.
    void layout(fixed x, fixed y, fixed scale) override;

    virtual void drawPictureChildren(const IntArray& target, int32_t stride, int32_t height, int32_t x0,
                                     int32_t y0, int32_t x1, int32_t y1);
    // Renders ground and sky into the half-open rectangle of target (stride pixels a row).
    // The fast path: the map's lookup tables stand in for most height and region
    // lookups; the pixels are those of renderColumnsReference, bit for bit.
    virtual void renderColumns(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                               int32_t x1, int32_t y1);
    virtual fixed groundHeight(fixed x, fixed z);
    // Digs a crater in the map; the image is rendered again when the ground changed.
    virtual int32_t crater(fixed x, fixed level, fixed z, fixed radius);
    virtual void setHeading(angle a);
    virtual void setHorizon(int32_t row);
    // Places a picture child in 3D, or hides it when it is not 8 to 1536 units ahead.
    virtual void placeChild(Vsprite* child);
    // One colour per row: a gradient from topColour down to the ground line at
    // the horizon distance, horizonColour below it. Sizes columnTop too, so it
    // must follow every size change.
    virtual void setSky(uint32_t topColour, uint32_t horizonColour);

    // The same rendering written plainly, one heightAt per step and the region cache
    // for every sample: the reference the fast path is tested against.
    void renderColumnsReference(const IntArray& target, int32_t stride, int32_t height, int32_t x0,
                                int32_t y0, int32_t x1, int32_t y1);

    // The positioning pass proper: re-renders on a camera change, re-places moved children.
    void renderChangeDetect(fixed x, fixed y, fixed scale);

    int32_t focalLength = 0;
    Ref<VpolyTerrain> map;
    fixed cosHeading = 0x8000;
    fixed sinHeading = 0;
    int32_t horizon = 0;
    Ref<Vilib> library;
    bool m_render = false;
    IntArray sky;
    ShortArray columnTop;

private:
    // What draw draws before the picture children: the ground from the store
    // (rendered into it first when the camera moved), or rendered straight into
    // the target without a store.
    void drawGround(const IntArray& target, int32_t stride, int32_t height, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1);
    // Per render participant, a copy of the map's row cursors (rows + 1 entries,
    // rounded up to 16) for its region walk.
    IntArray m_cursorCopies;
    // Cuts the rectangle to the target, columnTop and sky, so that a render writes
    // only inside them; false when nothing is left to render (or no map, target or
    // focal length). Both render paths start with it.
    bool clipRender(const IntArray& target, int32_t stride, int32_t& x0, int32_t& y0, int32_t& x1,
                    int32_t& y1) const;
};
