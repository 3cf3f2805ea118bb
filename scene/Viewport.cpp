/*
 * Keeps a pixel store in step with a tree of scene nodes and shows the parts that changed.
 * Invalidations gather in the root's dirty list; flush lays out the tree, redraws the listed
 * rectangles into the store under m_storeLock, then releases the lock and presents them. Fades and
 * wipes run their own loops of drawing, presenting and waiting, paced by waitFrame, and the fades
 * measure their progress by its m_frameTime. Keys take a separate path, through a lock-free ring
 * and held bits. Nothing is drawn until setSize has made a store.
 */
#include "scene/Viewport.h"

#include <algorithm>
#include <cstring>

#include "runtime/Assert.h"
#include "runtime/Clock.h"

namespace {
constexpr int32_t kBand = 20;        // pixels per band of the wipe transitions
constexpr int32_t kWipeFrameMs = 10; // pause between wipe bands
constexpr int32_t kFadeSteps = 18;

// The tick count as a signed value can wrap to negative, so times are compared through wrapSub and
// not directly.
int32_t now() {
    return static_cast<int32_t>(tickCount());
}

// A rectangle of the dirty list.
struct Rect {
    int32_t x0, y0, x1, y1;
};
} // namespace

Viewport::Viewport() {
    m_keyQueue = ByteArray::createRequired(kKeyRingSize);
    // Each rectangle takes four ints, so m_dirtyCount counts ints and moves in steps of four.
    m_dirty = IntArray::createRequired(kMaxDirty * 4);
}

Viewport::~Viewport() {
    m_dirty.reset();
    m_store.reset();
    m_keyQueue.reset();
    m_shell = nullptr;
}

void Viewport::draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                    int32_t y1) {
    std::lock_guard lock(m_storeLock);
    if (!copiedPart(target, w, h, x0, y0, x1, y1)) return;
    // Target and store have different strides and origins: with m_left 10, target column 25 is
    // read from store column 15. memmove allows the target to be the store itself.
    const auto copyRows = [&](int32_t from, int32_t to) {
        for (int32_t y = from; y < to; ++y)
            std::memmove(target.data + static_cast<int64_t>(y) * w + x0,
                         m_store.data + static_cast<int64_t>(y - m_top) * m_width + (x0 - m_left),
                         static_cast<size_t>(x1 - x0) * 4);
    };
    // A large copy into another array goes to the render workers in bands of rows.
    const int64_t bytes = static_cast<int64_t>(x1 - x0) * (y1 - y0) * 4;
    // A 320 x 240 copy is 307200 bytes, room for 9 bands, so 4 threads get 4 bands. Below 64 KiB
    // the result is 0 or 1 and the caller copies alone.
    const int32_t bands =
        renderWorkers && target.data != m_store.data
            ? static_cast<int32_t>(std::min<int64_t>(renderWorkers->threads(), bytes / kCopyBand))
            : 1;
    if (bands <= 1) {
        copyRows(y0, y1);
        return;
    }
    // Multiplying before dividing makes the bands meet exactly: 10 rows in 4 bands split at 0, 2,
    // 5, 7 and 10. run returns after the last band, so the captured locals and the lock outlive
    // the copying.
    renderWorkers->run(bands, [&](int32_t, int32_t band) {
        copyRows(y0 + (y1 - y0) * band / bands, y0 + (y1 - y0) * (band + 1) / bands);
    });
}

bool Viewport::copiedPart(const IntArray& target, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1,
                          int32_t& y1) const {
    if (!m_store.data || !target.data || w <= 0) return false;
    // Only what both the store and the target hold.
    x0 = std::max({x0, m_left, 0});
    y0 = std::max({y0, m_top, 0});
    x1 = std::min({x1, m_right, m_left + m_width, w});
    // Dividing the length by w counts the whole rows the array really holds, whatever h claims:
    // 1000 pixels at width 320 give 3 rows. The check of w above keeps this from dividing by zero.
    y1 = std::min({y1, m_bottom, m_top + m_height, h, target.length / w});
    return x0 < x1 && y0 < y1;
}

void Viewport::invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    // This returns before m_storeLock is taken, so a nested viewport does not hold its own lock
    // while the root takes its lock.
    if (m_parent) {
        m_parent->invalidate(x0, y0, x1, y1);
        return;
    }
    std::lock_guard lock(m_storeLock);
    recordDirty(x0, y0, x1, y1);
}

void Viewport::recordDirty(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    x0 = std::max(x0, m_left);
    y0 = std::max(y0, m_top);
    x1 = std::min(x1, m_right);
    y1 = std::min(y1, m_bottom);
    if (x0 >= x1 || y0 >= y1 || !m_dirty.data) return;
    int32_t* list = m_dirty.data;
    for (int32_t i = 0; i < m_dirtyCount; i += 4) {
        int32_t* s = list + i;
        // Overlapping or touching (an intersection that is not inverted).
        if (std::max(s[0], x0) > std::min(s[2], x1) || std::max(s[1], y0) > std::min(s[3], y1)) continue;
        // Returning is right even after earlier merges: the grown rectangle lies inside this
        // entry, and so do the entries it absorbed.
        if (s[0] <= x0 && s[1] <= y0 && x1 <= s[2] && y1 <= s[3]) return;
        // The union can cover more than its two parts. {0,0,10,10} and {10,0,20,10} touch and
        // become {0,0,20,10}. Each merge removes an entry, so the rescanning ends.
        x0 = std::min(x0, s[0]);
        y0 = std::min(y0, s[1]);
        x1 = std::max(x1, s[2]);
        y1 = std::max(y1, s[3]);
        std::memmove(s, s + 4, static_cast<size_t>(m_dirtyCount - i - 4) * 4);
        m_dirtyCount -= 4;
        i = -4; // the union may now touch an earlier entry: scan again from the first
    }
    if (m_dirtyCount + 4 > kMaxDirty * 4) return;
    KORVANE_ASSERT(m_dirtyCount % 4 == 0 && m_dirtyCount + 4 <= m_dirty.length);
    list[m_dirtyCount] = x0;
    list[m_dirtyCount + 1] = y0;
    list[m_dirtyCount + 2] = x1;
    list[m_dirtyCount + 3] = y1;
    m_dirtyCount += 4;
}

void Viewport::invalidateAll() {
    invalidate(m_left, m_top, m_right, m_bottom);
}

void Viewport::drawTreeIntoEach(const PixelRect* rects, int32_t count) {
    // The product is taken in 64 bits so that a huge size cannot wrap and pass as one that fits
    // the store.
    if (!m_store.data || static_cast<int64_t>(m_width) * m_height > m_store.length) return;
    PixelRect inside[kMaxEachRects];
    int32_t n = 0;
    for (int32_t k = 0; k < count && k < kMaxEachRects; ++k) {
        const PixelRect r{std::max(rects[k].x0, 0), std::max(rects[k].y0, 0), std::min(rects[k].x1, m_width),
                          std::min(rects[k].y1, m_height)};
        if (r.x0 < r.x1 && r.y0 < r.y1) inside[n++] = r;
    }
    // As drawTreeInto: this node's own drawing, then the children.
    for (int32_t k = 0; k < n; ++k)
        drawOwn(m_store, m_width, m_height, inside[k].x0, inside[k].y0, inside[k].x1, inside[k].y1);
    if (m_firstChild) drawChildrenEach(m_store, m_width, m_height, inside, n);
}

void Viewport::drawTreeInto(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!m_store.data || static_cast<int64_t>(m_width) * m_height > m_store.length) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, m_width);
    y1 = std::min(y1, m_height);
    if (x0 >= x1 || y0 >= y1) return;
    // The base class's draw is named outright because this class's override copies the finished
    // store instead of drawing the nodes.
    Vsprite::draw(m_store, m_width, m_height, x0, y0, x1, y1);
}

void Viewport::present(const IntArray& store, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
                       int32_t y1) {
    if (m_shell) m_shell->requestPaint(store, w, h, x0, y0, x1, y1);
}

void Viewport::flush() {
    if (!isRunning()) return;
    // Woken now, the workers are up by the time layout is done and the drawing needs them.
    if (renderWorkers && !m_parent) renderWorkers->expectWork();
    Rect rects[kMaxDirty];
    int32_t count = 0;
    IntArray store;
    int32_t w = 0, h = 0;
    {
        std::lock_guard lock(m_storeLock);
        // Layout comes before the list is read, so rectangles it records are drawn in this same
        // flush.
        layout(0, 0, 0x8000);
        for (int32_t i = 0; i < m_dirtyCount; i += 4) {
            Rect r{m_dirty[i], m_dirty[i + 1], m_dirty[i + 2], m_dirty[i + 3]};
            if (r.x0 >= r.x1 || r.y0 >= r.y1) continue;
            drawTreeInto(r.x0, r.y0, r.x1, r.y1);
            rects[count++] = r;
        }
        // The list is emptied before the lock is released, so an invalidation that comes during
        // presenting is kept for the next flush.
        m_dirtyCount = 0;
        store = m_store;
        w = m_width;
        h = m_height;
    }
    // Presented without the lock, so a resize on the UI thread never waits for a paint.
    for (int32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        if (m_shell)
            present(store, w, h, r.x0, r.y0, r.x1, r.y1);
        else if (m_parent)
            m_parent->invalidate(r.x0 + m_left, r.y0 + m_top, r.x1 + m_left, r.y1 + m_top);
    }
}

void Viewport::setSize(int32_t w, int32_t h) {
    {
        std::lock_guard lock(m_storeLock);
        if (w == m_width && h == m_height) return;
        resize(w, h);
        if (!m_parent) {
            recordDirty(0, 0, w, h);
            return;
        }
    }
    // A nested viewport tells its parent outside its own lock, so locks are only
    // ever taken from the root down (as flush and draw take them).
    m_parent->invalidate(0, 0, w, h);
}

void Viewport::resize(int32_t w, int32_t h) {
    ++m_storeGeneration;
    int64_t pixels = static_cast<int64_t>(w) * h;
    // The old store is let go before the new one is requested, so both need not exist at once
    // unless someone still holds a counted copy.
    m_store.reset();
    // A size that cannot be held gives an empty store (nothing is drawn into it).
    if (pixels > 0 && pixels <= 0x3FFFFFFF) m_store = IntArray::createRequired(static_cast<int32_t>(pixels));
    m_width = w;
    m_height = h;
    m_left = 0;
    m_top = 0;
    m_right = w;
    m_bottom = h;
    m_dirtyCount = 0;
}

void Viewport::playSound(const char* wave) {
    if (soundOff != 0 || !isRunning()) return;
    if (!m_shell) {
        Vsprite::playSound(wave);
        return;
    }
    m_shell->playWave(wave);
    m_lastSoundTime = now();
}

void Viewport::playSoundThrottled(const char* wave, int32_t ms) {
    if (soundOff != 0 || !isRunning()) return;
    if (!m_shell) {
        Vsprite::playSoundThrottled(wave, ms);
        return;
    }
    int32_t t = now();
    // The throttle measures from the last sound this viewport sent to its shell, through either
    // method. A sound that is held back leaves that time alone, so repeated requests do not extend
    // the silence.
    int32_t d = wrapSub(t, m_lastSoundTime);
    if (d < 0 || d >= ms) {
        m_shell->playWave(wave);
        m_lastSoundTime = t;
    }
}

void Viewport::dispose() {
    std::lock_guard lock(m_storeLock);
    removeAllChildren();
    m_store.reset();
    // With the size at zero, a later setSize to the former size is not mistaken for no change and
    // makes a new store.
    m_width = 0;
    m_height = 0;
}

void Viewport::fadeIn(Vsprite* node, int32_t shift) {
    // These waits do not sleep if the last frame is already past; they move the frame start to
    // now, so that idle time before the fade does not count as its first step.
    waitFrame(0);
    waitFrame(0);
    for (int32_t b = 2048; b < 0x8000;) {
        if (!isRunning()) break;
        node->setOpacity(b);
        flushAndWait();
        // With shift 4 and frames of 64 ms each step adds 1024, so going from 2048 to 0x8000 takes
        // 30 frames. Slower frames take larger steps, which keeps the duration about the same.
        b += static_cast<int32_t>(static_cast<uint32_t>(m_frameTime) << (shift & 31));
    }
    node->setOpacity(0x8000);
}

void Viewport::fadeOut(int32_t ms) {
    int32_t remaining = ms;
    // With ms 1000 each step waits 55 ms. If frames take 200 ms instead, the remaining time runs
    // 800, 600, 400, 200, 0, -200 and the fade ends after 6 steps.
    for (int32_t step = 0; step < kFadeSteps && remaining >= 0; ++step) {
        if (!isRunning()) return;
        IntArray store;
        int32_t w, h;
        {
            std::lock_guard lock(m_storeLock);
            auto* p = reinterpret_cast<uint32_t*>(m_store.data);
            int32_t n = p ? std::min<int64_t>(m_store.length, static_cast<int64_t>(m_width) * m_height) : 0;
            // The mask drops the bits that the shift pushes into the neighbouring channel, so all
            // three channels are reduced in one subtraction without borrowing, and the top byte is
            // unchanged. 0xFF8040 loses 0x1F1008 and becomes 0xE07038. A channel below 8 no longer
            // changes.
            for (int32_t i = 0; i < n; ++i) p[i] -= (p[i] >> 3) & 0x1F1F1F;
            store = m_store;
            w = m_width;
            h = m_height;
        }
        present(store, w, h, 0, 0, w, h);
        waitFrame(ms / kFadeSteps);
        remaining -= m_frameTime;
    }
}

void Viewport::setShell(Vdisplay* shell) {
    m_shell = shell;
    m_lastFrameTime = now();
}

bool Viewport::isRunning() {
    return m_stopped.load(std::memory_order_relaxed) == 0;
}

void Viewport::pushKey(int32_t k) {
    int32_t write = m_keyWrite.load(std::memory_order_relaxed); // only this thread writes it
    // One slot stays empty so that equal indices can only mean an empty ring.
    int32_t next = write + 1 == kKeyRingSize ? 0 : write + 1;
    if (next == m_keyRead.load(std::memory_order_acquire)) return; // full: the slot is still unread
    KORVANE_ASSERT(write >= 0 && write < kKeyRingSize && m_keyQueue.length == kKeyRingSize);
    // Only the low byte is kept, and reading sign-extends it: 57 comes back as 57, but 200 as -56.
    m_keyQueue[write] = static_cast<uint8_t>(k);
    m_keyWrite.store(next, std::memory_order_release);
}

bool Viewport::isKeyDown(int32_t k) {
    if (k < 0 || k > kHeldKeyLimit) return false;
    // Each word holds 32 keys: code 57 is bit 25 of word 1.
    return (m_keyBits[k >> 5].load(std::memory_order_acquire) >> (k & 31)) & 1;
}

void Viewport::keyDown(int32_t k) {
    // The held bit is set before the code is published, so a reader that takes the code from the
    // ring also sees the bit, unless the key has been released since.
    if (k >= 0 && k <= kHeldKeyLimit) m_keyBits[k >> 5].fetch_or(1u << (k & 31), std::memory_order_release);
    pushKey(k);
}

int32_t Viewport::nextKey() {
    int32_t read = m_keyRead.load(std::memory_order_relaxed); // only this thread writes it
    // A queued code whose low byte is 0 also reads as 0; hasKey tells it from an empty ring.
    if (read == m_keyWrite.load(std::memory_order_acquire)) return 0;
    KORVANE_ASSERT(read >= 0 && read < kKeyRingSize);
    int32_t k = static_cast<int8_t>(m_keyQueue[read]);
    m_keyRead.store(read + 1 == kKeyRingSize ? 0 : read + 1, std::memory_order_release);
    return k;
}

int32_t Viewport::peekKey() {
    int32_t read = m_keyRead.load(std::memory_order_relaxed);
    if (read == m_keyWrite.load(std::memory_order_acquire)) return 0;
    return static_cast<int8_t>(m_keyQueue[read]);
}

bool Viewport::keyMatches(int32_t event, int32_t k) {
    // The event catches a tap that was released before this check, while the held bit keeps
    // matching on later frames without new events.
    return event == k || isKeyDown(k);
}

void Viewport::keyUp(int32_t k) {
    if (k >= 0 && k <= kHeldKeyLimit)
        m_keyBits[k >> 5].fetch_and(~(1u << (k & 31)), std::memory_order_release);
}

bool Viewport::hasKey() {
    return m_keyRead.load(std::memory_order_relaxed) != m_keyWrite.load(std::memory_order_acquire);
}

void Viewport::flushAndWait() {
    flush();
    waitFrame(64);
}

void Viewport::run() {}

bool Viewport::isOnScreen(Vsprite* node) {
    for (Vsprite* n = node; n; n = n->m_firstChild.get()) {
        if (n->m_left < n->m_right && n->m_right > 0 && n->m_left < m_width && n->m_bottom > 0 &&
            n->m_top < m_height)
            return true;
    }
    return false;
}

void Viewport::waitFrame(int32_t ms) {
    if (!isRunning()) return;
    int32_t target = static_cast<int32_t>(static_cast<uint32_t>(m_lastFrameTime) + static_cast<uint32_t>(ms));
    int32_t t = now();
    int32_t wait = wrapSub(target, t);
    if (wait > 0) {
        sleepMilliseconds(static_cast<uint32_t>(wait));
        // Time is taken as the target and not read again, so oversleeping shortens the next wait
        // instead of adding up. From a last frame at 1000 with ms 64, a call at 1030 sleeps 34 and
        // records 64; a call at 1100 does not sleep and records 100.
        t = target;
    }
    m_frameTime = wrapSub(t, m_lastFrameTime);
    m_lastFrameTime = t;
}

void Viewport::wipe(bool columns) {
    int32_t extent;
    // With render workers every band is drawn before the first is shown, node by
    // node across the bands (drawTreeIntoEach), so that each node's share of the
    // drawing goes out to the workers at once instead of a band at a time. The
    // bands share no pixel, so the store holds the same pixels in each band when
    // it is shown. A band whose store was replaced since (a resize) is drawn when
    // its turn comes, as without workers.
    bool drawnAhead = false;
    uint32_t drawnGeneration = 0;
    {
        std::lock_guard lock(m_storeLock);
        layout(0, 0, 0x8000);
        // The dirty list only decides whether to wipe at all; the bands cover the whole area.
        if (m_dirtyCount == 0) return;
        extent = columns ? m_width : m_height;
        if (renderWorkers && renderWorkers->threads() > 1) {
            PixelRect bands[kMaxEachRects];
            // Bands go out in batches because drawTreeIntoEach takes at most kMaxEachRects
            // rectangles.
            for (int32_t first = 0; first < extent; first += kBand * kMaxEachRects) {
                int32_t n = 0;
                for (int32_t start = first; start < extent && n < kMaxEachRects; start += kBand)
                    bands[n++] = columns ? PixelRect{start, 0, std::min(start + kBand, m_width), m_height}
                                         : PixelRect{0, start, m_width, std::min(start + kBand, m_height)};
                drawTreeIntoEach(bands, n);
            }
            drawnAhead = true;
            drawnGeneration = m_storeGeneration;
        }
    }
    for (int32_t start = 0; start < extent; start += kBand) {
        if (!isRunning()) return;
        IntArray store;
        int32_t w, h;
        Rect r;
        {
            std::lock_guard lock(m_storeLock);
            w = m_width;
            h = m_height;
            // The last band is cut at the edge: a width of 250 gives 13 columns, the last from 240
            // to 250.
            r = columns ? Rect{start, 0, std::min(start + kBand, w), h}
                        : Rect{0, start, w, std::min(start + kBand, h)};
            if (!drawnAhead || drawnGeneration != m_storeGeneration) drawTreeInto(r.x0, r.y0, r.x1, r.y1);
            store = m_store;
        }
        present(store, w, h, r.x0, r.y0, r.x1, r.y1);
        waitFrame(kWipeFrameMs);
    }
    // A wipe that was stopped part way leaves the list alone, since not all bands were shown.
    if (isRunning()) {
        std::lock_guard lock(m_storeLock);
        m_dirtyCount = 0;
    }
}

void Viewport::wipeColumns() {
    wipe(true);
}
void Viewport::wipeRows() {
    wipe(false);
}
