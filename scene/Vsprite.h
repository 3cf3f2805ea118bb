#pragma once
#include <cstdint>

#include "math/Fixed.h"
#include "math/Vmat.h"
#include "runtime/CountedArray.h"
#include "runtime/Ref.h"
#include "runtime/String.h"

class V3dModel;
class Vilib;
class Vtext;

// A half-open rectangle of pixels: x0 <= x < x1, y0 <= y < y1.
struct PixelRect {
    int32_t x0, y0, x1, y1;
};

// The margin, in pixels, that appendBelow leaves around each node of a column.
// The application sets it (to 2, the default).
extern int32_t layoutMargin;

// A scene node: at once its own 3D orientation (the Vmat entries), a node of a
// counted tree, a 2D box in the pixel space of the root viewport, and a drawable
// (a picture, a colour or gradient fill, or a 3D model drawn by the enclosing
// 3D view).
//
// Tree links are counted in both directions (parent <-> first child, sibling
// chain), so an attached node keeps its parent alive and the other way round:
// a tree is freed only after it is dismantled with removeChild,
// removeAllChildren or destroyTree. Node arguments are plain pointers; the
// caller keeps the node alive for the duration of the call, and whoever dismantles
// a tree holds a reference to the node it dismantles. removeChild itself keeps
// the removed node alive until it is unlinked, so a node held only by its
// parent can be removed safely (it is freed on return).
//
// Game thread only. Fields are public: the 3D view, the physics and the game
// read and write them directly.
class Vsprite : public Vmat {
public:
    // Identity matrix, no picture (index -1), opacity and scale 1.0, no scale cap.
    Vsprite();
    // A 3D node showing `model`: its position starts at the model's mounting
    // offset and its scale cap is 0 (3D nodes are not placed in 2D).
    explicit Vsprite(V3dModel* model);
    // Releases m_viewMatrix, m_pictures, m_next, m_parent, m_firstChild, m_model, in that order.
    ~Vsprite() override;

    // Inserts `node` before the first child of smaller depth (after every child of
    // greater or equal depth) and becomes its parent; nothing when node already has a parent.
    virtual void insertByDepth(Vsprite* node);
    // Text nodes under this one (a Vtext made for s, laid out with appendBelow,
    // appendBelowCentered, after setDigitCapacity(n) for the Width forms).
    // Defined by the text layer, so that the scene does not need the text code.
    Ref<Vtext> addTextBelow(String* s);
    // Column layout: adds node under the current content at (margin, height) and
    // grows this node to hold it (width at least node width + 2 x margin).
    virtual void appendBelow(Vsprite* node);
    Ref<Vtext> addTextBelowWidth(String* s, int32_t n);
    // Adds node centred in this node's current size (halves by arithmetic shift).
    virtual void addCentered(Vsprite* node);
    Ref<Vtext> addTextBelowCentered(String* s);
    // appendBelow, then centres node horizontally (x offset in fixed pixels).
    virtual void appendBelowCentered(Vsprite* node);
    Ref<Vtext> addTextBelowCenteredWidth(String* s, int32_t n);
    // Row layout: adds node to the right of the current content, `gap` pixels on each side.
    virtual void appendRight(Vsprite* node, int32_t gap);
    // Appends node at the end of the child list and becomes its parent. The node
    // must not be in another list (not tested).
    virtual void addChild(Vsprite* node);
    // setPosition(m_x + dx, m_y + dy, m_z + dz).
    virtual void moveBy(fixed dx, fixed dy, fixed dz);
    // Moves the 2D offset by (dx, dy) fixed pixels.
    virtual void moveOffsetBy(fixed dx, fixed dy);
    // Centres this node's box in (x0, y0, x1, y1); a box taller than the area sits on its bottom edge.
    virtual void centerIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The change stamp of a placement at (x, y) with `scale`: a wrapping sum of
    // size, picture, fill colour, opacity, position and scale.
    virtual int32_t layoutChecksum(fixed x, fixed y, fixed scale);
    // Draws this node's own content, then its children, into `target` (stride w,
    // h rows), clipped to the half-open rectangle (x0, y0, x1, y1).
    virtual void draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1);
    // Draws the children in list order (later siblings cover earlier ones);
    // zero-width groups draw their children in their place, others are clipped
    // to their bounds (3D nodes get the whole rectangle).
    virtual void drawChildren(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0,
                              int32_t x1, int32_t y1);
    // Renders the 3D node `node` clipped to the rectangle: nothing here; the 3D view overrides it.
    virtual void drawModel(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Draws the 3D node `node` and its descendants clipped to the rectangle, as
    // draw would, when the view can do it all at once: false here (nothing drawn);
    // the 3D view overrides it.
    virtual bool drawModelTree(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // Draws as draw would into each of `count` rectangles (at most kMaxEachRects),
    // no two of which share a pixel, one after the other. Every drawing stays
    // inside its rectangle and reads no pixel outside it, so the tree may be drawn
    // node by node across all the rectangles instead of rectangle by rectangle:
    // each pixel still gets the same writes in the same order. A node with a
    // model hands all the rectangles to the enclosing 3D view at once
    // (drawModelEach) and then its children; any other node draws into them in
    // turn. A class that draws a model its own way overrides this too.
    virtual void drawEach(const IntArray& target, int32_t w, int32_t h, const PixelRect* rects,
                          int32_t count);
    // drawChildren into each of the rectangles, child by child, with its clipping.
    void drawChildrenEach(const IntArray& target, int32_t w, int32_t h, const PixelRect* rects,
                          int32_t count);
    // drawModel(node, ...) into each of the rectangles in turn; the 3D view shares them out.
    virtual void drawModelEach(Vsprite* node, const PixelRect* rects, int32_t count);
    // The most rectangles drawEach takes in one call.
    static constexpr int32_t kMaxEachRects = 128;
    // Fills the rectangle with `colour` at alpha = low byte of `alpha`: 0 nothing,
    // 255 opaque (the colour's top byte is stored too), 128 a shift-and-mask
    // average, else a premultiplied blend; blended pixels get top byte 0.
    // The rectangle is clipped to the target.
    virtual void fillRect(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                          int32_t y1, uint32_t colour, int32_t alpha);
    // fillRect of the one row y.
    virtual void fillSpan(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y, int32_t x1,
                          uint32_t colour, int32_t alpha);
    // Invalidates this node's area, bumps its stamp (so the next layout re-places
    // it) and does the same for every descendant.
    virtual void markDirty();

    virtual fixed getOpacity();
    virtual Ref<Vsprite> getFirstChild();
    virtual int32_t getHeight();
    virtual int32_t getTag();
    virtual int32_t getPictureIndex();
    virtual Ref<Vsprite> getParent();
    virtual fixed getScale();
    virtual int32_t getWidth();
    virtual fixed getX();
    virtual fixed getY();
    virtual fixed getZ();
    virtual fixed getOffsetX();
    virtual fixed getOffsetY();

    virtual bool hasParent();
    // Removes this node from its parent, if any.
    virtual void detach();
    // Whether (x, y) is inside the bounds; a zero-width group is hit where any child is.
    virtual bool hitTest(int32_t x, int32_t y);
    // Passes the rectangle up to the parent unchanged (a Viewport records it);
    // nothing when x0 >= x1 or there is no parent.
    virtual void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // invalidate of the current bounds.
    virtual void invalidateAll();
    // Lets the image library's cache purge drop this node's picture first.
    virtual void demotePicture();
    // Unlinks node from this node's child list. A node with a parent is first
    // marked dirty and its horizontal bounds emptied, even when it is not found
    // here; a node without a parent is ignored.
    virtual void removeChild(Vsprite* node);
    // removeChild of every child.
    virtual void removeAllChildren();
    // Dismantles the whole subtree: removes every child and destroys its tree in turn.
    virtual void destroyTree();
    // Asks the root viewport to redraw (passed up to the parent here).
    virtual void flush();
    // The 2D layout pass at parent position (x, y) and parent scale: re-places
    // and repaints a node with a box only when its layoutChecksum changed, then
    // lays out the children.
    virtual void layout(fixed x, fixed y, fixed scale);
    // Computes the bounds for position (x, y) and scale (capped by m_maxScale), rounded up to whole pixels.
    virtual void place(fixed x, fixed y, fixed scale);

    virtual void setOpacity(fixed opacity);
    virtual void setAnchor(int32_t ax, int32_t ay);
    virtual void setFillColour(uint32_t colour);
    virtual void setGradientColour(uint32_t colour);
    // Sets the bounds, size and repaints old and new areas; false when nothing changed.
    virtual bool setBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    virtual void setTag(int32_t tag);
    // Shows picture i of lib and takes its size and anchor (unless lib is null).
    virtual void assignPicture(Vilib* lib, int32_t i);
    // assignPicture(m_pictures, i).
    virtual void setPictureIndex(int32_t i);
    virtual void setScale(fixed scale);
    virtual void setSize(int32_t w, int32_t h);
    virtual void setPosition(fixed x, fixed y, fixed z);
    // The 2D offset in whole pixels.
    virtual void setOffsetPixels(int32_t x, int32_t y);
    virtual void setOffsetFixed(fixed x, fixed y);
    virtual void setDepth(fixed depth);
    // Plays the wave `wave` (name without ".wav") through the root viewport.
    virtual void playSound(const char* wave);
    // As playSound, but not within `ms` milliseconds of the last sound.
    virtual void playSoundThrottled(const char* wave, int32_t ms);

    // m_yaw += delta, wrapped into -0x4000..+0x4000 (the ends themselves stay).
    void turnBy(angle delta);

protected:
    // What draw draws of this node itself, before its children.
    void drawOwn(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                 int32_t y1);
    // The 3D view that draws this node's model: the nearest ancestor with a box and no model.
    Vsprite* enclosingView() const;

public:
    Ref<V3dModel> m_model;
    fixed m_opacity = 0x8000;
    Ref<Vsprite> m_firstChild;
    Ref<Vsprite> m_parent;
    Ref<Vsprite> m_next;
    uint32_t m_fillColour = 0;     // 0xAARRGGBB: alpha in the top byte, 0 = no fill
    uint32_t m_gradientColour = 0; // bottom colour of a vertical gradient; 0 = none
    int32_t m_stamp = 0;           // last layout checksum (or world matrix checksum, for 3D nodes)
    angle m_yaw = 0;
    angle m_roll = 0;
    angle m_pitch = 0;
    int32_t m_tag = 0;
    Ref<Vilib> m_pictures;
    int32_t m_pictureIndex = -1;
    Ref<Vmat> m_viewMatrix;
    fixed m_scale = 0x8000;
    fixed m_effectiveScale = 0;
    fixed m_maxScale = 0x7FFFFFFF;
    int32_t m_left = 0, m_top = 0, m_right = 0, m_bottom = 0; // half-open, root viewport pixels
    fixed m_leftFixed = 0, m_topFixed = 0;
    fixed m_offsetX = 0, m_offsetY = 0;
    fixed m_depth = 0;
    int32_t m_width = 0, m_height = 0;
    int32_t m_anchorX = 0, m_anchorY = 0;
    fixed m_x = 0, m_y = 0, m_z = 0;
};
