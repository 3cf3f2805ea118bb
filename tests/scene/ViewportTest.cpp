/*
 * Drives a Viewport through invalidation, resizing, flushing, keys, frame pacing, transitions and
 * sound, and checks what is left in its frame store and what reaches a headless display. A scene
 * change becomes a dirty rectangle, flush redraws and presents that rectangle, and the display
 * records the paint. Those records pile up until clearRecords, so tests with several stages clear
 * them in between. Where time matters, the virtual clock is set up before the fixture, so that the
 * viewport's first frame starts at a known tick.
 */
#include <gtest/gtest.h>

#include <vector>

#include "support/SceneFixture.h"
#include "support/ScopedVirtualClock.h"

namespace {

using Rects = std::vector<std::vector<int32_t>>;

// m_dirtyCount counts integers, four to a rectangle, while dirtyCount() counts rectangles: 32
// stored rectangles are 128 entries here.
Rects dirtyList(const Viewport* viewport) {
    Rects list;
    for (int32_t i = 0; i < viewport->m_dirtyCount; i += 4)
        list.push_back({viewport->m_dirty[i], viewport->m_dirty[i + 1], viewport->m_dirty[i + 2],
                        viewport->m_dirty[i + 3]});
    return list;
}

// Covers the paints recorded since the last clearRecords, in the order in which they were
// presented.
Rects paintList(HeadlessDisplay* display) {
    Rects list;
    for (auto r : display->paints()) list.push_back({r.x0, r.y0, r.x1, r.y1});
    return list;
}

// Right and bottom edges are exclusive, yet rectangles that merely share an edge still merge. In
// the second case {4, 4, 11, 11} overlaps both stored rectangles, so whichever it joins first, the
// union reaches the other and one rectangle remains. {5, 5, 5, 9} has no width and counts as
// empty, and {240, 0, 300, 10} starts just past the last column.
TEST(ViewportDirty, InvalidationsMergeContainAndClip) {
    struct Case {
        const char* name;
        Rects calls;
        Rects expected;
    };
    const Case cases[] = {
        {"touching rectangles merge", {{10, 10, 20, 20}, {20, 10, 30, 20}}, {{10, 10, 30, 20}}},
        {"a union that reaches an earlier one merges again",
         {{0, 0, 5, 5}, {10, 10, 15, 15}, {4, 4, 11, 11}},
         {{0, 0, 15, 15}}},
        {"inside a stored one adds nothing", {{10, 10, 50, 50}, {20, 20, 30, 30}}, {{10, 10, 50, 50}}},
        {"a containing one replaces it", {{20, 20, 30, 30}, {10, 10, 50, 50}}, {{10, 10, 50, 50}}},
        {"off screen records nothing", {{-10, -10, -1, -1}, {240, 0, 300, 10}, {5, 5, 5, 9}}, {}},
        {"clipped to the bounds", {{-10, 300, 20, 400}}, {{0, 300, 20, 320}}},
        {"disjoint ones stay apart in order",
         {{0, 0, 2, 2}, {50, 50, 60, 60}},
         {{0, 0, 2, 2}, {50, 50, 60, 60}}},
    };
    for (const Case& k : cases) {
        SceneFixture scene;
        // Emptied by hand so that the list holds only what the calls below add; a leftover
        // rectangle could swallow them.
        scene.root->m_dirtyCount = 0;
        for (const auto& r : k.calls) scene.root->invalidate(r[0], r[1], r[2], r[3]);
        EXPECT_EQ(dirtyList(scene.root.get()), k.expected) << k.name;
    }
}

TEST(ViewportDirty, TheThirtyThirdDisjointRectangleIsDropped) {
    SceneFixture scene;
    scene.root->m_dirtyCount = 0;
    // Each rectangle is 2 wide on a pitch of 4, so the gaps prevent merging. The last one, for i =
    // 31, is {124, 0, 126, 2}.
    for (int32_t i = 0; i < 32; ++i) scene.root->invalidate(i * 4, 0, i * 4 + 2, 2);
    ASSERT_EQ(scene.root->dirtyCount(), 32);
    // This one touches nothing stored, so it needs a slot of its own. With the list full it is the
    // newcomer that is lost, not an older entry.
    scene.root->invalidate(0, 100, 10, 110);
    EXPECT_EQ(scene.root->dirtyCount(), 32);
    EXPECT_EQ(dirtyList(scene.root.get()).back(), (std::vector<int32_t>{124, 0, 126, 2}));
    // One that merges still finds room.
    scene.root->invalidate(0, 1, 2, 10);
    EXPECT_EQ(scene.root->dirtyCount(), 32);
    // The new {0, 1, 2, 10} joins the stored {0, 0, 2, 2}. The union goes to the end of the list
    // instead of keeping the first slot, so a merge changes the order.
    EXPECT_EQ(dirtyList(scene.root.get()).back(), (std::vector<int32_t>{0, 0, 2, 10}));
}

TEST(ViewportSize, SameSizeKeepsStoreAndListNewSizeStartsOver) {
    SceneFixture scene(240, 320);
    int32_t* store = scene.root->m_store.data;
    scene.root->m_dirtyCount = 0;
    scene.root->invalidate(1, 2, 3, 4);
    // Repeating the current size must be harmless: pixels already drawn and areas still waiting
    // for a repaint both survive.
    scene.root->setSize(240, 320);
    EXPECT_EQ(scene.root->m_store.data, store);
    EXPECT_EQ(dirtyList(scene.root.get()), (Rects{{1, 2, 3, 4}}));

    // A real change gives a store of 100 x 50 = 5000 pixels with no valid content, so the pending
    // {1, 2, 3, 4} gives way to the full area.
    scene.root->setSize(100, 50);
    EXPECT_EQ(scene.root->m_store.length, 5000);
    EXPECT_EQ(scene.root->m_right, 100);
    EXPECT_EQ(scene.root->m_bottom, 50);
    EXPECT_EQ(dirtyList(scene.root.get()), (Rects{{0, 0, 100, 50}}));

    scene.root->dispose();
    EXPECT_EQ(scene.root->m_store.data, nullptr);
    EXPECT_EQ(scene.root->m_width, 0);
}

TEST(ViewportFlush, DrawsOnlyDirtyRectanglesAndPresentsThem) {
    SceneFixture scene(40, 30);
    Ref<Vsprite> background = makeBox(0, 0, 40, 30, 0xFF101010);
    Ref<Vsprite> box = makeBox(5, 5, 10, 10, 0xFF0000FF);
    scene.root->addChild(background.get());
    scene.root->addChild(box.get());
    scene.root->flush();
    // The whole area is presented as one rectangle, although two overlapping nodes were added.
    EXPECT_EQ(paintList(scene.display.get()), (Rects{{0, 0, 40, 30}}));
    EXPECT_EQ(scene.pixel(7, 7), 0xFF0000FFu);
    EXPECT_EQ(scene.pixel(30, 20), 0xFF101010u);
    EXPECT_EQ(scene.display->screen()[7 * 40 + 7], 0xFF0000FFu);
    EXPECT_EQ(scene.root->dirtyCount(), 0);

    // An unchanged scene draws and presents nothing.
    scene.display->clearRecords();
    scene.root->flush();
    EXPECT_TRUE(paintList(scene.display.get()).empty());

    // A changed node repaints its area only: a marker outside it survives.
    scene.root->m_store[20 * 40 + 30] = 0x123456;
    box->setFillColour(0xFF00FF00);
    scene.root->flush();
    // The box starts at 5 and is 10 wide, so its exclusive edge is 15. Pixel (30, 20) lies
    // outside, which is why the marker written straight into the store is still there.
    EXPECT_EQ(paintList(scene.display.get()), (Rects{{5, 5, 15, 15}}));
    EXPECT_EQ(scene.pixel(7, 7), 0xFF00FF00u);
    EXPECT_EQ(scene.pixel(30, 20), 0x123456u);

    // Moving a node repaints the old and the new area (merged, as they overlap).
    scene.display->clearRecords();
    box->moveOffsetBy(toFixed(3), 0);
    scene.root->flush();
    // The old area {5, 5, 15, 15} and the new {8, 5, 18, 15} overlap and are presented as their
    // union. Column 6 belongs only to the old area and shows the background again; column 17 is
    // the last one of the moved box.
    EXPECT_EQ(paintList(scene.display.get()), (Rects{{5, 5, 18, 15}}));
    EXPECT_EQ(scene.pixel(6, 7), 0xFF101010u);
    EXPECT_EQ(scene.pixel(17, 7), 0xFF00FF00u);

    // A stopped viewport neither lays out nor draws.
    scene.display->clearRecords();
    scene.root->m_stopped = 1;
    box->setFillColour(0xFFFF0000);
    scene.root->flush();
    EXPECT_TRUE(paintList(scene.display.get()).empty());
}

TEST(ViewportFlush, NestedViewportIsCopiedIntoItsParent) {
    SceneFixture scene(20, 20);
    Ref<Viewport> inner(new Viewport);
    inner->setSize(4, 4);
    // Numbering the pixels shows where each copied one came from: (13, 11) is column 3 of row 1 in
    // the inner store, so index 4 + 3 = 7.
    for (int32_t i = 0; i < 16; ++i) inner->m_store[i] = 0x100 + i;
    inner->setOffsetPixels(10, 10);
    scene.root->addChild(inner.get());
    scene.root->flush();
    EXPECT_EQ(scene.pixel(10, 10), 0x100u);
    EXPECT_EQ(scene.pixel(13, 11), 0x107u);
    EXPECT_EQ(scene.pixel(9, 10), 0u);
    EXPECT_EQ(scene.pixel(14, 14), 0u);

    // Resizing a nested viewport marks the area in its parent.
    inner->setSize(6, 6);
    EXPECT_EQ(dirtyList(scene.root.get()), (Rects{{0, 0, 6, 6}}));
}

TEST(ViewportSize, ASizeThatCannotBeHeldLeavesAnEmptyStore) {
    SceneFixture scene;
    Ref<Vsprite> node = makeBox(0, 0, 10, 10, 0xFFFFFFFF);
    scene.root->addChild(node.get());
    // One size is negative; the other needs 4,900,000,000 pixels, more than a 32-bit int can
    // count. Both must end with a null store, which flush and fadeOut then have to tolerate.
    for (auto size : {std::pair{-5, 10}, std::pair{70000, 70000}}) {
        scene.root->setSize(size.first, size.second);
        EXPECT_EQ(scene.root->m_store.data, nullptr);
        scene.root->flush(); // draws nothing and presents only what the display can cut
        scene.root->fadeOut(36);
    }
}

TEST(ViewportKeys, RingHoldsNineCodesAndHeldBitsCoverZeroToFiftySeven) {
    Ref<Viewport> viewport(new Viewport);
    EXPECT_EQ(viewport->nextKey(), 0);
    EXPECT_FALSE(viewport->hasKey());
    // Ten codes for nine places: the ring refuses the newest, 10, and keeps the oldest. The held
    // bits are separate, so key 10 still reads as down.
    for (int32_t k = 1; k <= 10; ++k) viewport->keyDown(k);
    EXPECT_TRUE(viewport->isKeyDown(10)); // held even though its code was dropped
    EXPECT_EQ(viewport->peekKey(), 1);
    for (int32_t k = 1; k <= 9; ++k) EXPECT_EQ(viewport->nextKey(), k);
    // 0 is the answer of an empty ring, not a queued code.
    EXPECT_EQ(viewport->nextKey(), 0);

    // Codes outside 0 to 57 have no held bit but are queued all the same, so 58 and -3 come back
    // from nextKey in order.
    viewport->keyDown(58);
    viewport->keyDown(-3); // a character above 127 arrives as a negative byte
    viewport->keyDown(57);
    EXPECT_FALSE(viewport->isKeyDown(58));
    EXPECT_FALSE(viewport->isKeyDown(-3));
    EXPECT_TRUE(viewport->isKeyDown(57));
    EXPECT_EQ(viewport->nextKey(), 58);
    EXPECT_EQ(viewport->nextKey(), -3);
    EXPECT_EQ(viewport->nextKey(), 57);

    viewport->keyUp(57);
    viewport->keyUp(58);
    EXPECT_FALSE(viewport->isKeyDown(57));
    EXPECT_FALSE(viewport->hasKey()); // keyUp queues nothing
    viewport->keyDown(31);
    viewport->keyDown(32);
    EXPECT_TRUE(viewport->keyMatches(0, 31));
    EXPECT_TRUE(viewport->keyMatches(7, 7));
    EXPECT_FALSE(viewport->keyMatches(7, 40));
}

TEST(ViewportPacing, WaitFrameSleepsTheRestOfTheFrame) {
    ScopedVirtualClock clock(1000);
    SceneFixture scene;
    advanceVirtualClock(10);
    scene.root->waitFrame(64);
    // The frame began at 1000 and 10 ms are used, so the wait lasts 54 ms.
    EXPECT_EQ(tickCount(), 1064u);
    EXPECT_EQ(scene.root->m_frameTime, 64);
    advanceVirtualClock(100);
    scene.root->waitFrame(64);
    // 100 ms have passed since 1064, more than the 64 asked for, so there is no wait and
    // m_frameTime takes the real length.
    EXPECT_EQ(tickCount(), 1164u);
    EXPECT_EQ(scene.root->m_frameTime, 100);

    scene.root->m_stopped = 1;
    scene.root->waitFrame(64);
    // A running viewport would have waited until 1228.
    EXPECT_EQ(tickCount(), 1164u);
}

TEST(ViewportPacing, WaitFrameCopesWithTheTickCountWrapping) {
    ScopedVirtualClock clock(0xFFFFFFF0u);
    SceneFixture scene;
    scene.root->waitFrame(64);
    // 0xFFFFFFF0 + 64 wraps to 0x30. Unsigned subtraction of the two ticks still gives 64, whereas
    // comparing them directly would put the end before the start.
    EXPECT_EQ(tickCount(), 0x30u);
    EXPECT_EQ(scene.root->m_frameTime, 64);
}

TEST(ViewportTransitions, FadeOutDarkensInUpToEighteenSteps) {
    ScopedVirtualClock clock(1000);
    SceneFixture scene(4, 4);
    for (int32_t i = 0; i < 16; ++i) scene.root->m_store[i] = static_cast<int32_t>(0xAAFF8010u);
    scene.display->clearRecords();
    scene.root->fadeOut(180);
    EXPECT_EQ(scene.display->paintCount(), 18);
    EXPECT_EQ(tickCount(), 1180u);
    uint32_t p = 0xAAFF8010u;
    // Each step takes an eighth off the three low bytes: 0xFF loses 31 and becomes 224, 0x80 loses
    // 16. The mask removes bits shifted in from the neighbouring byte and leaves the top byte
    // alone, so it stays 0xAA.
    for (int32_t i = 0; i < 18; ++i) p -= (p >> 3) & 0x1F1F1F;
    EXPECT_EQ(scene.pixel(3, 3), p);
    EXPECT_EQ(p >> 24, 0xAAu);

    // Time already used up: one step only.
    scene.display->clearRecords();
    advanceVirtualClock(500);
    scene.root->fadeOut(180);
    EXPECT_EQ(scene.display->paintCount(), 1);
}

TEST(ViewportTransitions, FadeInRaisesOpacityByTheFrameTime) {
    ScopedVirtualClock clock(1000);
    SceneFixture scene(8, 8);
    Ref<Vsprite> node = makeBox(0, 0, 8, 8, 0xFFFFFFFF);
    scene.root->addChild(node.get());
    scene.root->fadeIn(node.get(), 4); // 64 ms frames: + 1024 per frame from 2048
    // From 2048 to 32768 in rises of 1024 takes 30 frames, each with one paint and a 64 ms wait.
    EXPECT_EQ(node->m_opacity, 0x8000);
    EXPECT_EQ(tickCount(), 1000u + 30u * 64u);
    EXPECT_EQ(scene.display->paintCount(), 30);
}

TEST(ViewportTransitions, WipesRevealBandsOfTwentyPixels) {
    ScopedVirtualClock clock(1000);
    SceneFixture scene(50, 45);
    Ref<Vsprite> node = makeBox(0, 0, 50, 45, 0xFF336699);
    scene.root->addChild(node.get());
    scene.root->wipeRows();
    // 45 rows split into bands of 20, 20 and a remainder of 5. The clock moves 10 ms for each
    // band, 30 in total.
    EXPECT_EQ(paintList(scene.display.get()), (Rects{{0, 0, 50, 20}, {0, 20, 50, 40}, {0, 40, 50, 45}}));
    EXPECT_EQ(scene.pixel(49, 44), 0xFF336699u);
    EXPECT_EQ(scene.root->dirtyCount(), 0);
    EXPECT_EQ(tickCount(), 1030u);

    // Nothing dirty: no wipe at all.
    scene.display->clearRecords();
    scene.root->wipeColumns();
    EXPECT_TRUE(paintList(scene.display.get()).empty());
    node->setFillColour(0xFF000000);
    // No flush comes between, so the wipe itself has to pick up the changed colour before it can
    // tell whether anything is dirty.
    scene.root->wipeColumns();
    EXPECT_EQ(paintList(scene.display.get()), (Rects{{0, 0, 20, 45}, {20, 0, 40, 45}, {40, 0, 50, 45}}));
}

TEST(ViewportSound, SoundsReachTheDisplayUnlessOffOrThrottled) {
    ScopedVirtualClock clock(1000);
    SceneFixture scene;
    Ref<Vsprite> node(new Vsprite);
    scene.root->addChild(node.get());
    node->playSound("shoot");
    node->playSoundThrottled("motor", 100); // 0 ms after the last sound
    advanceVirtualClock(100);
    // Exactly 100 ms after "shoot" is enough, so the minimum gap is inclusive.
    node->playSoundThrottled("motor", 100);
    scene.root->soundOff = 1;
    node->playSound("hit");
    // Sound is switched back on before the viewport is stopped, so that "miss" is silenced by
    // m_stopped alone.
    scene.root->soundOff = 0;
    scene.root->m_stopped = 1;
    node->playSound("miss");
    EXPECT_EQ(scene.display->waves(), (std::vector<std::string>{"shoot", "motor"}));
}

TEST(ViewportScreen, IsOnScreenAsksTheFirstChildOfAnInvisibleNode) {
    SceneFixture scene(240, 320);
    struct Case {
        int32_t x0, y0, x1, y1;
        bool onScreen;
    };
    // The screen is half open: a right edge at 0 or a left edge at 240 is outside, while {239,
    // 319, ...} still shows one pixel. A node without width is never on screen by its own bounds.
    for (Case k : {Case{0, 0, 10, 10, true}, Case{-10, 0, 0, 10, false}, Case{239, 319, 300, 400, true},
                   Case{240, 0, 250, 10, false}, Case{0, 320, 10, 330, false}, Case{5, 5, 5, 10, false}}) {
        Ref<Vsprite> node(new Vsprite);
        node->setBounds(k.x0, k.y0, k.x1, k.y1);
        EXPECT_EQ(scene.root->isOnScreen(node.get()), k.onScreen) << k.x0 << "," << k.y0;
    }
    Ref<Vsprite> group(new Vsprite), first(new Vsprite), second(new Vsprite);
    group->addChild(first.get());
    group->addChild(second.get());
    second->setBounds(0, 0, 10, 10);
    EXPECT_FALSE(scene.root->isOnScreen(group.get())); // only the first child counts
    first->setBounds(0, 0, 10, 10);
    EXPECT_TRUE(scene.root->isOnScreen(group.get()));
    group->destroyTree();
}

} // namespace
