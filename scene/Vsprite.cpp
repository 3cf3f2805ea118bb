/*
 * Keeps a tree of scene nodes, lays it out in pixels and paints it into an integer pixel buffer.
 * layout carries offset and scale down the tree and place turns them into pixel bounds; drawing
 * and hit testing rely on those bounds, so layout comes first. Repaint requests, sounds and
 * flushes travel the other way, from parent to parent, until an override handles them. A node of
 * width 0 is a mere group whose children are handled in its stead. Parents and children hold
 * counted references to each other, so a subtree has to be taken apart explicitly.
 */
#include "scene/Vsprite.h"

#include <algorithm>
#include <cstring>

#include "media/V3dModel.h"
#include "media/Vilib.h"
#include "media/Vpicture.h"

// Free pixels on either side of a node added by appendBelow. It is read at each call, so a change
// affects later additions only.
int32_t layoutMargin = 2;

Vsprite::Vsprite() = default;

// With m_maxScale at 0, place gives an empty rectangle for any positive scale; setBounds can give
// the node a real one.
Vsprite::Vsprite(V3dModel* model) : m_model(model), m_maxScale(0) {
    if (model) {
        m_x = model->offsetX;
        m_y = model->offsetY;
        m_z = model->offsetZ;
    }
}

Vsprite::~Vsprite() {
    m_viewMatrix = nullptr;
    m_pictures = nullptr;
    m_next = nullptr;
    m_parent = nullptr;
    m_firstChild = nullptr;
    m_model = nullptr;
}

// Keeps children in descending depth, so larger depths are painted first and end up underneath. A
// node of equal depth goes after those already there. This relies on the list being sorted
// already, which addChild does not ensure. A node that has a parent is left alone.
void Vsprite::insertByDepth(Vsprite* node) {
    if (node->m_parent) return;
    Ref<Vsprite>* link = &m_firstChild;
    while (*link && (*link)->m_depth >= node->m_depth) link = &(*link)->m_next;
    // The rest of the list must be taken over before the link is overwritten, or it would be lost.
    node->m_next = *link;
    *link = node;
    node->m_parent = this;
}

void Vsprite::appendBelow(Vsprite* node) {
    addChild(node);
    m_width = std::max(m_width, node->m_width + 2 * layoutMargin);
    // Uses the height before it grows. A 60 x 10 node added to a 50 x 30 parent lands at (2, 30)
    // and makes the parent 64 x 40.
    node->setOffsetPixels(layoutMargin, m_height);
    m_height += node->m_height;
}

void Vsprite::addCentered(Vsprite* node) {
    addChild(node);
    node->setOffsetPixels((m_width - node->m_width) >> 1, (m_height - node->m_height) >> 1);
}

void Vsprite::appendBelowCentered(Vsprite* node) {
    appendBelow(node);
    // Shifting by 14 instead of 15 halves the difference and keeps the half pixel: 5 spare pixels
    // give an offset of 2.5. Later widening of the parent does not centre the node again.
    node->m_offsetX = static_cast<int32_t>(static_cast<uint32_t>(m_width - node->m_width) << 14);
}

void Vsprite::appendRight(Vsprite* node, int32_t gap) {
    addChild(node);
    // Must read m_width before it grows. With width 100, gap 4 and a node 20 wide, the node starts
    // at 104 and the width becomes 128, leaving the gap on both sides.
    node->setOffsetPixels(gap + m_width, 0);
    m_width += 2 * gap + node->m_width;
    m_height = std::max(m_height, node->m_height);
}

// Appends at the end regardless of depth, so the node is painted over its siblings. The node must
// be detached, since its own m_next is kept as it is.
void Vsprite::addChild(Vsprite* node) {
    Ref<Vsprite>* link = &m_firstChild;
    while (*link) link = &(*link)->m_next;
    *link = node;
    node->m_parent = this;
}

void Vsprite::moveBy(fixed dx, fixed dy, fixed dz) {
    setPosition(wrapAdd(m_x, dx), wrapAdd(m_y, dy), wrapAdd(m_z, dz));
}

void Vsprite::moveOffsetBy(fixed dx, fixed dy) {
    m_offsetX = wrapAdd(m_offsetX, dx);
    m_offsetY = wrapAdd(m_offsetY, dy);
}

void Vsprite::centerIn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    int32_t y = y0 + ((y1 - m_height - y0) >> 1);
    // Content too tall for the range is aligned to the bottom and sticks out at the top: height
    // 120 in 0..100 gives y = -20, not -10. Excess width is split between both sides.
    if (y1 < m_height + y) y = y1 - m_height;
    setOffsetPixels(x0 + ((x1 - m_width - x0) >> 1), y);
}

// Condenses what layout watches for changes, so a new fill colour, opacity or picture index leads
// to a repaint although the setters request none. Gradient colour, anchor and depth are not
// included; after changing only those, call markDirty. Unsigned arithmetic lets the sum wrap.
int32_t Vsprite::layoutChecksum(fixed x, fixed y, fixed scale) {
    uint32_t sum = static_cast<uint32_t>(m_width) + 128u * static_cast<uint32_t>(m_pictureIndex) +
                   1024u * static_cast<uint32_t>(m_height) + 8u * static_cast<uint32_t>(y) + m_fillColour +
                   static_cast<uint32_t>(m_opacity) + static_cast<uint32_t>(x) + static_cast<uint32_t>(scale);
    return static_cast<int32_t>(sum);
}

// Groups and models are passed over, so nested models find the same view. Null when no ancestor
// qualifies.
Vsprite* Vsprite::enclosingView() const {
    for (Vsprite* view = m_parent.get(); view; view = view->m_parent.get())
        if (view->m_width != 0 && !view->m_model) return view;
    return nullptr;
}

void Vsprite::draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1) {
    // A model carrying others: the view may draw them all in one go.
    if (m_model && m_firstChild) {
        Vsprite* view = enclosingView();
        if (view && view->drawModelTree(this, x0, y0, x1, y1)) return;
    }
    drawOwn(target, w, h, x0, y0, x1, y1);
    if (m_firstChild) drawChildren(target, w, h, x0, y0, x1, y1);
}

// The first match wins: model, picture, gradient, flat fill. A model without an enclosing view, or
// a picture index without a library, paints nothing.
void Vsprite::drawOwn(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1) {
    if (m_model) {
        if (Vsprite* view = enclosingView()) view->drawModel(this, x0, y0, x1, y1);
    } else if (m_pictureIndex != -1) {
        if (m_pictures) {
            // Only the direct parent's opacity counts, not that of higher ancestors: two values of
            // 0x4000 (one half) give 0x2000.
            fixed parentOpacity = m_parent ? m_parent->m_opacity : 0x8000;
            m_pictures->drawPicture(m_pictureIndex, target, w, h, x0, y0, x1, y1, m_leftFixed, m_topFixed,
                                    m_effectiveScale, m_depth >> 15, fmul(parentOpacity, m_opacity));
        }
    } else if (m_gradientColour != 0) {
        // Fraction of the gradient covered by one row; the test avoids dividing by a zero height.
        int32_t r = m_height != 0 ? 0x8000 / m_height : 0;
        int32_t r1 = (m_fillColour >> 16) & 0xFF, g1 = (m_fillColour >> 8) & 0xFF, b1 = m_fillColour & 0xFF;
        int32_t r2 = (m_gradientColour >> 16) & 0xFF, g2 = (m_gradientColour >> 8) & 0xFF,
                b2 = m_gradientColour & 0xFF;
        // The gradient colour's top byte sets the alpha for the whole area; that of the fill
        // colour is ignored here.
        int32_t alpha = static_cast<int32_t>(m_gradientColour >> 24);
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t colour = m_fillColour;
            if (m_fillColour != m_gradientColour) {
                // Measured from the node's top, not the clip's, so a partial repaint yields the
                // same colours. At height 100, r is 327 and row 50 gives t = 16350; a channel
                // going from 0 to 200 is then 99.
                int32_t t = wrapMul(r, y - m_top);
                uint32_t red = static_cast<uint32_t>(r1 + (wrapMul(r2 - r1, t) >> 15));
                uint32_t green = static_cast<uint32_t>(g1 + (wrapMul(g2 - g1, t) >> 15));
                uint32_t blue = static_cast<uint32_t>(b1 + (wrapMul(b2 - b1, t) >> 15));
                colour = 0xFF000000u + (red << 16) + (green << 8) + blue;
            }
            fillSpan(target, w, h, x0, y, x1, colour, alpha);
        }
    } else {
        fillRect(target, w, h, x0, y0, x1, y1, m_fillColour, static_cast<int32_t>(m_fillColour >> 24));
    }
}

void Vsprite::drawChildren(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                           int32_t y1) {
    for (Vsprite* c = m_firstChild.get(); c; c = c->m_next.get()) {
        if (c->m_width == 0) {
            c->drawChildren(target, w, h, x0, y0, x1, y1);
            continue;
        }
        // Each level narrows the clip, so descendants cannot paint outside a sized ancestor that
        // is not a model.
        int32_t cx0 = std::max(x0, c->m_left), cy0 = std::max(y0, c->m_top);
        int32_t cx1 = std::min(x1, c->m_right), cy1 = std::min(y1, c->m_bottom);
        if (cx0 >= cx1 || cy0 >= cy1) continue;
        // For a model the bounds only decide whether it is drawn; it still gets the caller's full
        // rectangle.
        if (c->m_model)
            c->draw(target, w, h, x0, y0, x1, y1);
        else
            c->draw(target, w, h, cx0, cy0, cx1, cy1);
    }
}

void Vsprite::drawModel(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {}

// False tells draw that nothing was painted, so it goes on node by node.
bool Vsprite::drawModelTree(Vsprite*, int32_t, int32_t, int32_t, int32_t) {
    return false;
}

// Same result as draw for several rectangles, but a model is handed to its view once with the
// whole list. The rectangles should not overlap, since translucent nodes would be blended twice
// there.
void Vsprite::drawEach(const IntArray& target, int32_t w, int32_t h, const PixelRect* rects, int32_t count) {
    if (!m_model) {
        for (int32_t k = 0; k < count; ++k)
            draw(target, w, h, rects[k].x0, rects[k].y0, rects[k].x1, rects[k].y1);
        return;
    }
    if (Vsprite* view = enclosingView()) view->drawModelEach(this, rects, count);
    if (m_firstChild) drawChildrenEach(target, w, h, rects, count);
}

void Vsprite::drawChildrenEach(const IntArray& target, int32_t w, int32_t h, const PixelRect* rects,
                               int32_t count) {
    // The limit matches the stack array below; rectangles past it are ignored. As n cannot exceed
    // count, the array cannot overflow.
    count = std::min(count, kMaxEachRects);
    PixelRect clipped[kMaxEachRects];
    for (Vsprite* c = m_firstChild.get(); c; c = c->m_next.get()) {
        if (c->m_width == 0) {
            c->drawChildrenEach(target, w, h, rects, count);
            continue;
        }
        // As drawChildren: the part inside the child's bounds, or for a 3D node the
        // whole rectangle where it meets them.
        int32_t n = 0;
        for (int32_t k = 0; k < count; ++k) {
            const PixelRect& r = rects[k];
            const PixelRect inside{std::max(r.x0, c->m_left), std::max(r.y0, c->m_top),
                                   std::min(r.x1, c->m_right), std::min(r.y1, c->m_bottom)};
            if (inside.x0 >= inside.x1 || inside.y0 >= inside.y1) continue;
            clipped[n++] = c->m_model ? r : inside;
        }
        if (n > 0) c->drawEach(target, w, h, clipped, n);
    }
}

// Fallback that paints one rectangle at a time; a view can override it to handle the list
// together.
void Vsprite::drawModelEach(Vsprite* node, const PixelRect* rects, int32_t count) {
    for (int32_t k = 0; k < count; ++k) drawModel(node, rects[k].x0, rects[k].y0, rects[k].x1, rects[k].y1);
}

void Vsprite::fillRect(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1, uint32_t colour, int32_t alpha) {
    uint32_t a = static_cast<uint32_t>(alpha) & 0xFF;
    // The width test also protects the division by w below.
    if (a == 0 || !target.data || w <= 0) return;
    // Stay inside the store whatever the caller passes.
    int32_t rows = std::min(h, target.length / w);
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, w);
    y1 = std::min(y1, rows);
    if (x0 >= x1 || y0 >= y1) return;
    auto* pixels = reinterpret_cast<uint32_t*>(target.data);
    const int32_t n = x1 - x0;
    // Opaque pixels are stored with the colour's top byte intact, whereas both blending paths
    // leave that byte 0. One row is filled and then copied to the others.
    if (a == 255) {
        uint32_t* first = pixels + static_cast<int64_t>(y0) * w + x0;
        std::fill(first, first + n, colour);
        for (int32_t y = y0 + 1; y < y1; ++y)
            std::memcpy(pixels + static_cast<int64_t>(y) * w + x0, first, static_cast<size_t>(n) * 4);
        return;
    }
    if (a == 128) {
        // The mask removes the bit that each channel shifts into its neighbour. Two halves add up
        // to at most 0xFE, so no carry crosses channels.
        uint32_t half = (colour >> 1) & 0x7F7F7F;
        for (int32_t y = y0; y < y1; ++y) {
            uint32_t* p = pixels + static_cast<int64_t>(y) * w + x0;
            for (int32_t i = 0; i < n; ++i) p[i] = half + ((p[i] >> 1) & 0x7F7F7F);
        }
        return;
    }
    uint32_t red = (colour >> 16) & 0xFF, green = (colour >> 8) & 0xFF, blue = colour & 0xFF;
    // The source share is the same for all pixels, so it is computed once. Green needs no shift,
    // because the high byte of its product already sits in the green position.
    uint32_t s = ((blue * a) >> 8) | (((red * a) / 256) << 16) | ((green * a) & 0xFF00);
    uint32_t k = 255 - a;
    for (int32_t y = y0; y < y1; ++y) {
        uint32_t* p = pixels + static_cast<int64_t>(y) * w + x0;
        for (int32_t i = 0; i < n; ++i) {
            uint32_t q = p[i];
            // Dividing by 256 with weights that sum to 255 keeps each channel below 256, so the
            // addition cannot carry. With a = 64, 200 over 100 gives 50 + 74 = 124.
            p[i] = ((((q & 0xFF) * k) >> 8) | (((((q >> 16) & 0xFF) * k) & 0xFF00) << 8) |
                    ((((q >> 8) & 0xFF) * k) & 0xFF00)) +
                   s;
        }
    }
}

void Vsprite::fillSpan(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y, int32_t x1,
                       uint32_t colour, int32_t alpha) {
    fillRect(target, w, h, x0, y, x1, y + 1, colour, alpha);
}

void Vsprite::markDirty() {
    invalidateAll();
    // Makes the stamp differ from the checksum it held, so the next layout places and repaints the
    // node even if nothing else changed.
    m_stamp = wrapAdd(m_stamp, 1);
    for (Vsprite* c = m_firstChild.get(); c; c = c->m_next.get()) c->markDirty();
}

fixed Vsprite::getOpacity() {
    return m_opacity;
}
Ref<Vsprite> Vsprite::getFirstChild() {
    return m_firstChild;
}
int32_t Vsprite::getHeight() {
    return m_height;
}
int32_t Vsprite::getTag() {
    return m_tag;
}
int32_t Vsprite::getPictureIndex() {
    return m_pictureIndex;
}
Ref<Vsprite> Vsprite::getParent() {
    return m_parent;
}
fixed Vsprite::getScale() {
    return m_scale;
}
int32_t Vsprite::getWidth() {
    return m_width;
}
fixed Vsprite::getX() {
    return m_x;
}
fixed Vsprite::getY() {
    return m_y;
}
fixed Vsprite::getZ() {
    return m_z;
}
fixed Vsprite::getOffsetX() {
    return m_offsetX;
}
fixed Vsprite::getOffsetY() {
    return m_offsetY;
}

bool Vsprite::hasParent() {
    return static_cast<bool>(m_parent);
}

// The parent's list may hold the last reference, so a caller that goes on using the node must hold
// its own.
void Vsprite::detach() {
    if (m_parent) m_parent->removeChild(this);
}

bool Vsprite::hitTest(int32_t x, int32_t y) {
    // Right and bottom edges are exclusive. A sized node answers for its own bounds alone, without
    // asking its children.
    if (m_width != 0) return m_left <= x && x < m_right && m_top <= y && y < m_bottom;
    for (Vsprite* c = m_firstChild.get(); c; c = c->m_next.get())
        if (c->hitTest(x, y)) return true;
    return false;
}

void Vsprite::invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // Empty widths are dropped, which also silences nodes already removed. At a root without an
    // override the request ends here.
    if (m_parent && x0 < x1) m_parent->invalidate(x0, y0, x1, y1);
}

void Vsprite::invalidateAll() {
    invalidate(m_left, m_top, m_right, m_bottom);
}

void Vsprite::demotePicture() {
    if (m_pictures && m_pictureIndex >= 0) m_pictures->demotePicture(m_pictureIndex);
}

void Vsprite::removeChild(Vsprite* node) {
    if (!node->m_parent) return;
    // The list may hold the node's last count: keep it alive until we are done with it.
    Ref<Vsprite> keep(node);
    // Must happen while the parent link and old bounds are intact, or the request to repaint the
    // vacated area would not get through.
    node->markDirty();
    // Empty bounds keep the detached node from being hit or asking for repaints.
    node->m_left = 0;
    node->m_right = 0;
    Ref<Vsprite>* link = &m_firstChild;
    while (*link && link->get() != node) link = &(*link)->m_next;
    if (!*link) return;
    *link = node->m_next;
    // Otherwise the removed node would keep its former siblings alive.
    node->m_next = nullptr;
    // Last: the node's count on this parent may be the parent's last one.
    node->m_parent = nullptr;
}

void Vsprite::removeAllChildren() {
    while (m_firstChild) removeChild(m_firstChild.get());
}

// Cuts the links at every level below this node; removing only the top ones would leave deeper
// parents and children keeping each other alive. The node itself stays attached to its own parent.
void Vsprite::destroyTree() {
    while (m_firstChild) {
        // Holds the child through the recursion, after the list has let go of it.
        Ref<Vsprite> child = m_firstChild;
        removeChild(child.get());
        child->destroyTree();
    }
}

void Vsprite::flush() {
    if (m_parent) m_parent->flush();
}

void Vsprite::layout(fixed x, fixed y, fixed scale) {
    fixed s, px, py;
    if (scale == 0x8000) {
        s = m_scale;
        px = wrapAdd(x, m_offsetX);
        py = wrapAdd(y, m_offsetY);
    } else {
        s = fmul(scale, m_scale);
        // The offset is scaled by the incoming scale, not the node's own. With x = 100, incoming
        // scale 0.5, offset 40 and own scale 2.0, the origin is 120 and the children get scale
        // 1.0.
        px = wrapAdd(x, fmul(m_offsetX, scale));
        py = wrapAdd(y, fmul(scale, m_offsetY));
    }
    if (m_width != 0) {
        int32_t k = layoutChecksum(px, py, s);
        if (k != m_stamp) {
            m_stamp = k;
            // Requested before and after place, so both the area left and the area newly covered
            // are repainted.
            invalidateAll();
            place(px, py, s);
            invalidateAll();
        }
    }
    // Runs even when this node is unchanged, since a descendant may have changed.
    for (Vsprite* c = m_firstChild.get(); c; c = c->m_next.get()) c->layout(px, py, s);
}

void Vsprite::place(fixed x, fixed y, fixed scale) {
    // The cap limits this node's own size only; layout passes the uncapped scale to the children.
    fixed g = std::min(scale, m_maxScale);
    m_leftFixed = wrapAdd(x, -wrapMul(m_anchorX, g));
    m_topFixed = wrapAdd(y, -wrapMul(m_anchorY, g));
    // Edges are rounded up to whole pixels, so nodes sharing an edge neither overlap nor leave a
    // gap. A left edge of 10.25 with width 20 at scale 1.0 gives 11 to 31.
    m_right = wrapAdd(wrapAdd(wrapMul(g, m_width), m_leftFixed), 0x7FFF) >> 15;
    m_bottom = wrapAdd(wrapAdd(wrapMul(g, m_height), m_topFixed), 0x7FFF) >> 15;
    m_left = wrapAdd(m_leftFixed, 0x7FFF) >> 15;
    m_top = wrapAdd(m_topFixed, 0x7FFF) >> 15;
    m_effectiveScale = g;
}

void Vsprite::setOpacity(fixed opacity) {
    m_opacity = opacity;
}

void Vsprite::setAnchor(int32_t ax, int32_t ay) {
    m_anchorX = ax;
    m_anchorY = ay;
}

void Vsprite::setFillColour(uint32_t colour) {
    m_fillColour = colour;
}
void Vsprite::setGradientColour(uint32_t colour) {
    m_gradientColour = colour;
}

bool Vsprite::setBounds(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (x0 == m_left && y0 == m_top && x1 == m_right && y1 == m_bottom) return false;
    invalidateAll();
    m_width = x1 - x0;
    m_height = y1 - y0;
    m_left = x0;
    m_top = y0;
    m_right = x1;
    m_bottom = y1;
    invalidateAll();
    return true;
}

void Vsprite::setTag(int32_t tag) {
    m_tag = tag;
}

void Vsprite::assignPicture(Vilib* lib, int32_t i) {
    // Assigning the same picture again keeps a size set by setSize since then.
    if (lib == m_pictures.get() && i == m_pictureIndex) return;
    m_pictures = lib;
    m_pictureIndex = i;
    if (!lib) return;
    Ref<Vpicture> picture = lib->getPicture(i);
    // Without a picture the new index is kept, along with the previous size and anchor.
    if (!picture) return;
    m_width = picture->width;
    m_height = picture->height;
    m_anchorX = picture->anchorX;
    m_anchorY = picture->anchorY;
}

void Vsprite::setPictureIndex(int32_t i) {
    assignPicture(m_pictures.get(), i);
}
void Vsprite::setScale(fixed scale) {
    m_scale = scale;
}

void Vsprite::setSize(int32_t w, int32_t h) {
    m_width = w;
    m_height = h;
}

void Vsprite::setPosition(fixed x, fixed y, fixed z) {
    m_x = x;
    m_y = y;
    m_z = z;
}

void Vsprite::setOffsetPixels(int32_t x, int32_t y) {
    // Shifting as unsigned keeps negative offsets well defined: -3 pixels become -98304.
    m_offsetX = static_cast<int32_t>(static_cast<uint32_t>(x) << 15);
    m_offsetY = static_cast<int32_t>(static_cast<uint32_t>(y) << 15);
}

void Vsprite::setOffsetFixed(fixed x, fixed y) {
    m_offsetX = x;
    m_offsetY = y;
}

// Does not move the node within its parent's list; insertByDepth reads the depth only on
// insertion.
void Vsprite::setDepth(fixed depth) {
    m_depth = depth;
}

void Vsprite::playSound(const char* wave) {
    if (m_parent) m_parent->playSound(wave);
}

void Vsprite::playSoundThrottled(const char* wave, int32_t ms) {
    if (m_parent) m_parent->playSoundThrottled(wave, ms);
}

// Keeps the yaw within -0x4000..0x4000, a full turn being 0x8000: 0x3000 turned by 0x2000 becomes
// -0x3000. Only one turn is corrected, so delta must not exceed a full turn either way.
void Vsprite::turnBy(angle delta) {
    int32_t yaw = wrapAdd(m_yaw, delta);
    if (yaw > 0x4000)
        yaw -= 0x8000;
    else if (yaw < -0x4000)
        yaw += 0x8000;
    m_yaw = yaw;
}
