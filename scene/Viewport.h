#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "runtime/CountedArray.h"
#include "runtime/Ref.h"
#include "runtime/Vdisplay.h"
#include "scene/GameKeys.h"
#include "scene/RenderWorkers.h"
#include "scene/Vsprite.h"

// A scene node that owns a 32-bit pixel store (0xRRGGBB in the low 24 bits, a
// depth byte on top; stride m_width, top row first) and turns the tree below it
// into pixels. A root viewport keeps a list of dirty rectangles, redraws only
// those on flush and hands them to the display; a nested one passes its
// invalidations to its parent. It also holds the game's key state, paces frames
// with the runtime clock and plays sounds through the display.
//
// Threads: everything runs on the game thread except keyDown, keyUp and setSize,
// which the shell calls on its UI thread, and tapX/tapY, which the shell writes.
// - Key ring: one producer (the UI thread: keyDown/pushKey) and one consumer
//   (the game thread: nextKey/peekKey/hasKey), no lock. The producer writes the
//   code, then publishes m_keyWrite with a release store; the consumer reads the
//   code after an acquire load of m_keyWrite and frees the slot with a release
//   store of m_keyRead. keyDown must not be called from two threads at once.
// - Held keys: atomic bit words, set and cleared by the UI thread, read anywhere.
// - Store, size and dirty list: m_storeLock serialises setSize (UI thread) with
//   the game thread's flush, invalidate (root path), draw, dispose, fadeOut,
//   wipeRows and wipeColumns. The lock is not held while the display presents a
//   rectangle, so a resize never waits for a paint; the display is handed a
//   counted copy of the store, which stays valid if a resize replaces it.
class Viewport : public Vsprite {
public:
    // No store until setSize; an empty key ring and dirty list. A viewport cannot
    // work without its key ring and dirty list: when they cannot be had the
    // program stops with fatalOutOfMemory.
    Viewport();
    ~Viewport() override;

    // Copies the store into target: the part of (x0, y0, x1, y1) inside this
    // viewport's bounds and inside the target. Children are already in the store.
    // With render workers, a large copy is shared out between them in bands of rows.
    void draw(const IntArray& target, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1,
              int32_t y1) override;
    // A nested viewport passes the rectangle to its parent. A root one clips it
    // to its bounds and records it: a stored rectangle that overlaps or touches
    // the new one is merged into it (and the scan restarts), one that contains
    // it makes the call a no-op; a rectangle that fits nowhere when 32 are
    // stored is dropped.
    void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override;
    void invalidateAll() override;
    // When running: lays out the tree, draws each dirty rectangle into the store
    // (with the node drawing, not the copy above), presents each one through the
    // display (or, nested, invalidates it in the parent) and empties the list.
    void flush() override;
    // A new store of w x h pixels, bounds (0, 0, w, h) and the whole area dirty;
    // nothing at all when the size is unchanged. Callable from the UI thread. A
    // store that cannot be had for want of memory stops the program
    // (fatalOutOfMemory): there is no frame to go on with.
    void setSize(int32_t w, int32_t h) override;
    // Hands wave to the display when sound is on and the viewport runs; a viewport
    // without a display passes it to its parent.
    void playSound(const char* wave) override;
    // As playSound when at least ms milliseconds passed since the last sound (or the clock went back).
    void playSoundThrottled(const char* wave, int32_t ms) override;

    // Removes every child and releases the store (size 0 x 0).
    virtual void dispose();
    // Fades node in from opacity 2048 to 1.0, one frame per step, the opacity
    // rising by the frame time shifted left by `shift`.
    virtual void fadeIn(Vsprite* node, int32_t shift);
    // Darkens the whole store by an eighth per step, presenting each step, for up
    // to 18 steps of waitFrame(ms / 18) or until ms milliseconds have passed.
    virtual void fadeOut(int32_t ms);
    // Connects the display and starts the frame clock.
    virtual void setShell(Vdisplay* shell);
    // m_stopped is 0.
    virtual bool isRunning();
    // Queues k unless the ring is full (9 codes waiting): then k is dropped.
    virtual void pushKey(int32_t k);
    // Whether key k (0..57) is held; false for any other k.
    virtual bool isKeyDown(int32_t k);
    // Marks k held (codes 0..57 only) and queues it (any code).
    virtual void keyDown(int32_t k);
    // The oldest queued code (a sign-extended byte), removed; 0 when none.
    virtual int32_t nextKey();
    // As nextKey, without removing it.
    virtual int32_t peekKey();
    // event == k, or key k is held.
    virtual bool keyMatches(int32_t event, int32_t k);
    // Clears the held bit of k (0..57); queues nothing.
    virtual void keyUp(int32_t k);
    // Whether a code is queued.
    virtual bool hasKey();
    // flush, then waitFrame(64).
    virtual void flushAndWait();
    // The application's main loop; nothing here.
    virtual void run();
    // Whether node's box is non-empty and overlaps this viewport; otherwise the
    // answer for its first child, if it has one.
    virtual bool isOnScreen(Vsprite* node);
    // Sleeps until ms milliseconds have passed since the end of the previous
    // waitFrame, then records the frame time (m_frameTime) and the new frame start.
    virtual void waitFrame(int32_t ms);
    // Redraws the dirty tree in 20-pixel columns from the left, presenting each
    // and waiting 10 ms between them.
    virtual void wipeColumns();
    // As wipeColumns, in 20-pixel rows from the top.
    virtual void wipeRows();

    // Number of dirty rectangles stored.
    int32_t dirtyCount() const { return m_dirtyCount / 4; }

    Ref<Vdisplay> m_shell;
    // Worker threads that may share the drawing (null: the game thread alone). A
    // root viewport wakes them at the start of a flush when they were busy in the
    // last one; the views drawn in it hand them their work.
    Ref<RenderWorkers> renderWorkers;
    std::array<std::atomic<uint32_t>, 2> m_keyBits{};
    ByteArray m_keyQueue;
    std::atomic<int32_t> m_keyRead{0};
    std::atomic<int32_t> m_keyWrite{0};
    std::atomic<int32_t> tapX{0};
    std::atomic<int32_t> tapY{0};
    IntArray m_store;
    int32_t soundOff = 0;
    int32_t m_lastSoundTime = 0;
    std::atomic<int32_t> m_stopped{0};
    int32_t m_lastFrameTime = 0;
    int32_t m_frameTime = 0;
    IntArray m_dirty;
    int32_t m_dirtyCount = 0;

    // The least a band of a copy shared out between render workers holds, in bytes.
    static constexpr int64_t kCopyBand = 32 * 1024;
    static constexpr int32_t kKeyRingSize = 10;
    static constexpr int32_t kMaxDirty = 32;
    // The highest code that can be held: every game key, "9" the last.
    static constexpr int32_t kHeldKeyLimit = kDigit9;

protected:
    // Clips target rectangle (x0, y0, x1, y1) in place to what draw copies into a
    // target w wide and h high: inside this viewport's bounds, its store and the
    // target. False when nothing is left (or there is no store or target).
    bool copiedPart(const IntArray& target, int32_t w, int32_t h, int32_t& x0, int32_t& y0, int32_t& x1,
                    int32_t& y1) const;
    // Draws the node tree into the store for one rectangle (the store must be
    // locked by the caller).
    void drawTreeInto(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // drawTreeInto for each of `count` rectangles that share no pixel (at most
    // kMaxEachRects), node by node across them (drawEach): the same pixels.
    void drawTreeIntoEach(const PixelRect* rects, int32_t count);
    // setSize's new store, size and bounds, and an empty dirty list (m_storeLock held).
    void resize(int32_t w, int32_t h);
    // invalidate's recording step, with m_storeLock held.
    void recordDirty(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // The band transitions behind wipeRows and wipeColumns.
    void wipe(bool columns);
    // Asks the display to show a rectangle of `store` (a counted copy).
    void present(const IntArray& store, int32_t w, int32_t h, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    std::recursive_mutex m_storeLock;
    // Counts the stores setSize made (m_storeLock held), so that a wipe can tell
    // that the store it drew ahead into was replaced.
    uint32_t m_storeGeneration = 0;
};
