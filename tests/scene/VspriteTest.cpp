/*
 * Exercises Vsprite nodes without a display: linking and ownership in the tree, layout and the
 * rectangles it reports, hit tests, and the drawing of pictures and 3D models. Recording
 * subclasses stand at the end of each path: a parent collects the rectangles its children pass up,
 * a view collects the models handed to it, and an image library collects picture requests.
 * Positions, scales and opacities are fixed-point numbers in which 0x8000 is one. Attached nodes
 * are kept alive by the tree's own references, which destroyTree gives up.
 */
#include <gtest/gtest.h>

#include <vector>

#include "media/V3dModel.h"
#include "media/Vilib.h"
#include "media/Vpicture.h"
#include "runtime/String.h"
#include "scene/Vsprite.h"

namespace {

// A parent that records the rectangles its children invalidate.
struct RecordingNode : Vsprite {
    struct Rect {
        int32_t x0, y0, x1, y1;
        bool operator==(const Rect&) const = default;
    };
    // The base version is not called, so nothing is merged, clipped or passed further up: rects
    // shows the raw calls in order.
    void invalidate(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
        rects.push_back({x0, y0, x1, y1});
    }
    std::vector<Rect> rects;
};

// A node that counts its destruction.
struct Probe : Vsprite {
    explicit Probe(int* deaths) : deaths(deaths) {}
    ~Probe() override { ++*deaths; }
    // Not owned. The counter must outlive every Probe, so the test declares it before the first
    // Ref.
    int* deaths;
};

// Follows the sibling links from the first child. The pointers hold no reference, so they are good
// only while something else keeps the nodes alive.
std::vector<Vsprite*> children(Vsprite* parent) {
    std::vector<Vsprite*> list;
    for (Vsprite* c = parent->m_firstChild.get(); c; c = c->m_next.get()) list.push_back(c);
    return list;
}

// Sets a size but no screen bounds; those stay empty until the node is placed, laid out or given
// bounds.
Ref<Vsprite> sized(int32_t w, int32_t h) {
    Ref<Vsprite> node(new Vsprite);
    node->setSize(w, h);
    return node;
}

TEST(VspriteTree, InsertByDepthKeepsLargerDepthsFirstAndEqualDepthsInArrivalOrder) {
    Ref<Vsprite> root(new Vsprite);
    std::vector<Ref<Vsprite>> nodes;
    for (fixed depth : {5, 9, 5, 1}) {
        nodes.emplace_back(new Vsprite);
        // The depth has to be set before the insertion, which uses it to find the place. Depths 5,
        // 9, 5, 1 end up as 9, 5, 5, 1: a newcomer goes in front of the first node with a smaller
        // depth, hence behind its equals.
        nodes.back()->setDepth(depth);
        root->insertByDepth(nodes.back().get());
    }
    EXPECT_EQ(children(root.get()),
              (std::vector<Vsprite*>{nodes[1].get(), nodes[0].get(), nodes[2].get(), nodes[3].get()}));
    // A node that already has a parent is left where it is.
    Ref<Vsprite> other(new Vsprite);
    other->insertByDepth(nodes[3].get());
    EXPECT_EQ(nodes[3]->m_parent.get(), root.get());
    EXPECT_EQ(other->m_firstChild, nullptr);
    root->destroyTree();
}

TEST(VspriteTree, RemoveChildOfANonChildLeavesTheListButMarksTheNode) {
    Ref<Vsprite> root(new Vsprite), other(new Vsprite);
    Ref<Vsprite> a = sized(4, 4), b = sized(4, 4);
    root->addChild(a.get());
    other->addChild(b.get());
    b->setBounds(10, 10, 14, 14);
    int32_t stamp = b->m_stamp;

    // b belongs to another parent, so neither list may change and b keeps its link. It is still
    // marked as changed: the stamp goes up by one and the bounds are emptied.
    root->removeChild(b.get());
    EXPECT_EQ(children(root.get()), std::vector<Vsprite*>{a.get()});
    EXPECT_EQ(b->m_parent.get(), other.get());
    EXPECT_EQ(b->m_stamp, stamp + 1);
    EXPECT_EQ(b->m_left, 0);
    EXPECT_EQ(b->m_right, 0);

    // Without a parent nothing happens at all.
    Ref<Vsprite> loose = sized(4, 4);
    loose->setBounds(1, 1, 5, 5);
    root->removeChild(loose.get());
    // A node without any parent is left before that marking, so its bounds stay.
    EXPECT_EQ(loose->m_right, 5);
    root->destroyTree();
    other->destroyTree();
}

TEST(VspriteTree, RemoveChildUnlinksFromAnyPosition) {
    Ref<Vsprite> root(new Vsprite);
    Ref<Vsprite> a(new Vsprite), b(new Vsprite), c(new Vsprite);
    for (auto* n : {a.get(), b.get(), c.get()}) root->addChild(n);
    b->detach();
    EXPECT_EQ(children(root.get()), (std::vector<Vsprite*>{a.get(), c.get()}));
    EXPECT_FALSE(b->hasParent());
    // The removed node must drop its sibling link too, or it would go on holding c and carry it
    // into the next list it joins.
    EXPECT_EQ(b->m_next, nullptr);
    root->removeChild(a.get());
    EXPECT_EQ(children(root.get()), std::vector<Vsprite*>{c.get()});
    root->removeAllChildren();
    EXPECT_EQ(root->m_firstChild, nullptr);
    EXPECT_FALSE(c->hasParent());
}

TEST(VspriteTree, AttachedNodesLiveUntilTheTreeIsDismantled) {
    int deaths = 0;
    Ref<Vsprite> root(new Probe(&deaths));
    {
        Ref<Vsprite> child(new Probe(&deaths));
        root->addChild(child.get());
        // Passed without a Ref: addChild takes the first reference, so from here on the parent
        // alone keeps the node alive.
        child->addChild(new Probe(&deaths));
        child->addChild(new Probe(&deaths));
    }
    // The local Ref to child is gone by now, and the link from the root is what holds it.
    EXPECT_EQ(deaths, 0);
    // The only counts on the children are the tree's own: dismantling frees them.
    root->destroyTree();
    // The child and its two children. The root is still held by the local Ref and goes only when
    // that is cleared.
    EXPECT_EQ(deaths, 3);
    root = nullptr;
    EXPECT_EQ(deaths, 4);

    // Detaching a node held only by its parent frees it (and not its parent).
    Ref<Vsprite> parent(new Probe(&deaths));
    parent->addChild(new Probe(&deaths));
    // The node's last reference goes while its own detach is running, so that function must not
    // use the node after releasing it.
    parent->m_firstChild->detach();
    EXPECT_EQ(deaths, 5);
}

TEST(VspriteLayout, ColumnRowAndCentredLayouts) {
    // A global read by the column helpers; it is set here so that the numbers below do not depend
    // on an earlier value.
    layoutMargin = 2;
    Ref<Vsprite> column(new Vsprite);
    Ref<Vsprite> a = sized(30, 10), b = sized(50, 6), c = sized(10, 4);
    column->appendBelow(a.get());
    column->appendBelow(b.get());
    column->appendBelowCentered(c.get());
    // The widest child plus a margin on both sides: 50 + 2 x 2. The margin is horizontal only, so
    // the height is just 10 + 6 + 4 and the children sit at 0, 10 and 16.
    EXPECT_EQ(column->m_width, 54);
    EXPECT_EQ(column->m_height, 20);
    EXPECT_EQ(a->m_offsetX, toFixed(2));
    EXPECT_EQ(a->m_offsetY, 0);
    EXPECT_EQ(b->m_offsetY, toFixed(10));
    EXPECT_EQ(c->m_offsetX, toFixed(22)); // (54 - 10) / 2
    EXPECT_EQ(c->m_offsetY, toFixed(16));

    Ref<Vsprite> row(new Vsprite);
    Ref<Vsprite> d = sized(10, 8), e = sized(20, 12);
    row->appendRight(d.get(), 3);
    row->appendRight(e.get(), 3);
    EXPECT_EQ(d->m_offsetX, toFixed(3));
    // The gap goes on both sides of each child: 3 + 10 + 3 ends the first at 16, and 3 more gives
    // 19. The second ends at 19 + 20 + 3 = 42, the row's width.
    EXPECT_EQ(e->m_offsetX, toFixed(19));
    EXPECT_EQ(row->m_width, 42);
    EXPECT_EQ(row->m_height, 12);

    Ref<Vsprite> box = sized(11, 11), inner = sized(4, 20);
    box->addCentered(inner.get());
    EXPECT_EQ(inner->m_offsetX, toFixed(3));
    EXPECT_EQ(inner->m_offsetY, toFixed(-5)); // arithmetic shift of -9

    // centerIn puts a node taller than the area on its bottom edge.
    Ref<Vsprite> tall = sized(10, 50);
    tall->centerIn(0, 0, 40, 30);
    EXPECT_EQ(tall->m_offsetX, toFixed(15));
    // 30 - 50 = -20 lines up the bottom edges; true centring would give -10. Horizontally the node
    // fits and is centred: (40 - 10) / 2 = 15.
    EXPECT_EQ(tall->m_offsetY, toFixed(-20));
    for (auto* n : {column.get(), row.get(), box.get()}) n->destroyTree();
}

TEST(VspriteLayout, PlaceRoundsBoundsUpAtEachScale) {
    struct Case {
        fixed scale;
        int32_t left, right;
    };
    for (Case k : {Case{0x8000, 90, 110}, Case{0x4000, 95, 105}}) {
        Ref<Vsprite> node = sized(20, 8);
        node->setAnchor(10, 4);
        // The anchor is scaled along with the size. At one the left edge is 100 - 10 = 90 and the
        // right 110; at a half it is 100 - 5 = 95 and 105.
        node->place(toFixed(100), toFixed(50), k.scale);
        EXPECT_EQ(node->m_left, k.left) << k.scale;
        EXPECT_EQ(node->m_right, k.right) << k.scale;
        EXPECT_EQ(node->m_effectiveScale, k.scale);
    }
    // A fractional edge rounds up; the scale is capped by m_maxScale.
    Ref<Vsprite> node = sized(3, 3);
    node->m_maxScale = 0x8000;
    node->place(0x8001, 0x7FFF, 0x10000);
    EXPECT_EQ(node->m_effectiveScale, 0x8000);
    // 0x8001 is just above 1 and rounds up to 2; 0x7FFF is just below 1 and rounds up to 1. The
    // far edges are rounded from their own positions, just above 4 and just below 4, which gives 5
    // and 4. At the requested scale of two the size would have been 6.
    EXPECT_EQ(node->m_left, 2);
    EXPECT_EQ(node->m_top, 1);
    EXPECT_EQ(node->m_right, 5);
    EXPECT_EQ(node->m_bottom, 4);
}

TEST(VspriteLayout, OnlyChangedNodesInvalidate) {
    Ref<RecordingNode> root(new RecordingNode);
    Ref<Vsprite> node = sized(10, 10);
    node->setOffsetPixels(5, 5);
    root->addChild(node.get());

    root->layout(0, 0, 0x8000);
    ASSERT_EQ(root->rects.size(), 1u); // the first placement: the old (empty) bounds record nothing
    root->rects.clear();
    root->layout(0, 0, 0x8000);
    EXPECT_TRUE(root->rects.empty());

    node->moveOffsetBy(toFixed(1), 0);
    root->layout(0, 0, 0x8000);
    // The old area comes first, then the new one. Both are needed: the first uncovers what was
    // behind the node, the second shows it in its new place.
    EXPECT_EQ(root->rects, (std::vector<RecordingNode::Rect>{{5, 5, 15, 15}, {6, 5, 16, 15}}));

    // A parent scale moves and scales the child.
    root->rects.clear();
    root->layout(0, 0, 0x4000);
    // The offset is now 6, so half scale puts the left edge at 3, and the width of 10 becomes 5.
    EXPECT_EQ(node->m_left, 3);
    EXPECT_EQ(node->m_right, 8);
    root->destroyTree();
}

TEST(VspriteLayout, LayoutChecksumWrapsAndMarkDirtyBumpsEveryStamp) {
    Ref<Vsprite> node = sized(1, 2);
    node->setFillColour(0xFFFFFFFF);
    // The sum is taken in unsigned arithmetic, where wrapping is defined. The fill colour
    // 0xFFFFFFFF then acts as minus one, and the total comes to 34721.
    node->setPictureIndex(-1);
    // 1 + 128 x -1 + 1024 x 2 + 8 x 3 + 0xFFFFFFFF + 0x8000 + 4 + 5, wrapped.
    EXPECT_EQ(node->layoutChecksum(4, 3, 5),
              static_cast<int32_t>(1u - 128u + 2048u + 24u + 0xFFFFFFFFu + 0x8000u + 9u));

    Ref<Vsprite> child(new Vsprite);
    node->addChild(child.get());
    int32_t s0 = node->m_stamp, s1 = child->m_stamp;
    // Marking a node reaches its descendants as well, so the child's stamp must move although only
    // the parent was called.
    node->markDirty();
    EXPECT_EQ(node->m_stamp, s0 + 1);
    EXPECT_EQ(child->m_stamp, s1 + 1);
    node->destroyTree();
}

TEST(VspriteLayout, SetBoundsRepaintsOldAndNewAreas) {
    Ref<RecordingNode> root(new RecordingNode);
    Ref<Vsprite> node(new Vsprite);
    root->addChild(node.get());
    // The bounds before this call are empty and report nothing, so it adds one rectangle; the next
    // call adds the old and the new one. The result tells whether anything changed, and an
    // unchanged call reports no area.
    EXPECT_TRUE(node->setBounds(0, 0, 10, 10));
    EXPECT_TRUE(node->setBounds(5, 5, 20, 25));
    EXPECT_FALSE(node->setBounds(5, 5, 20, 25));
    EXPECT_EQ(node->m_width, 15);
    EXPECT_EQ(node->m_height, 20);
    EXPECT_EQ(root->rects,
              (std::vector<RecordingNode::Rect>{{0, 0, 10, 10}, {0, 0, 10, 10}, {5, 5, 20, 25}}));
    root->destroyTree();
}

TEST(VspriteHitTest, EdgesAndGroups) {
    Ref<Vsprite> node(new Vsprite);
    node->setBounds(10, 20, 30, 40);
    struct Case {
        int32_t x, y;
        bool hit;
    };
    // Left and top edges belong to the node, right and bottom do not: with bounds 10 to 30 the
    // last column hit is 29.
    for (Case k : {Case{10, 20, true}, Case{29, 39, true}, Case{30, 25, false}, Case{15, 40, false},
                   Case{9, 25, false}, Case{15, 19, false}})
        EXPECT_EQ(node->hitTest(k.x, k.y), k.hit) << k.x << "," << k.y;

    Ref<Vsprite> group(new Vsprite); // width 0: hit where a child is
    Ref<Vsprite> other(new Vsprite);
    other->setBounds(100, 100, 110, 110);
    group->addChild(node.get());
    group->addChild(other.get());
    // The point lies in the second child, so a group has to ask its children in turn and not stop
    // at the first miss.
    EXPECT_TRUE(group->hitTest(105, 105));
    EXPECT_TRUE(group->hitTest(10, 20));
    EXPECT_FALSE(group->hitTest(50, 50));
    group->destroyTree();
}

TEST(VspriteMisc, TurnByWrapsIntoHalfTurns) {
    struct Case {
        angle start, delta, result;
    };
    // Both ends, 0x4000 and -0x4000, are kept as they are; one step beyond wraps by 0x8000. So
    // 0x3000 + 0x1001 = 0x4001 becomes -0x3FFF.
    for (Case k : {Case{0x3000, 0x1000, 0x4000}, Case{0x3000, 0x1001, -0x3FFF},
                   Case{-0x3000, -0x1000, -0x4000}, Case{-0x3000, -0x1001, 0x3FFF}, Case{100, -200, -100}}) {
        Vsprite* node = new Vsprite;
        Ref<Vsprite> hold(node);
        node->m_yaw = k.start;
        node->turnBy(k.delta);
        EXPECT_EQ(node->m_yaw, k.result) << k.start << " + " << k.delta;
    }
}

// The 3D view that a 3D node hands its drawing to.
struct RecordingView : Vsprite {
    void drawModel(Vsprite* node, int32_t x0, int32_t y0, int32_t x1, int32_t y1) override {
        drawn.push_back(node);
        // Overwritten by each call, so after a draw it holds the rectangle of the last model only.
        clip = {x0, y0, x1, y1};
    }
    std::vector<Vsprite*> drawn;
    std::vector<int32_t> clip;
};

TEST(VspriteDraw, ThreeDNodesGoToTheEnclosingViewWithTheWholeRectangle) {
    Ref<RecordingView> view(new RecordingView);
    view->setSize(100, 100);
    Ref<V3dModel> model(new V3dModel);
    model->offsetX = 7;
    model->offsetY = 8;
    model->offsetZ = 9;
    Ref<Vsprite> group(new Vsprite); // width 0: a group, not the view
    Ref<Vsprite> body(new Vsprite(model.get()));
    Ref<Vsprite> turret(new Vsprite(model.get())); // a model part inside a model: still the same view
    // The constructor takes the node's starting position from the model's offsets.
    EXPECT_EQ(body->m_x, 7);
    EXPECT_EQ(body->m_z, 9);
    EXPECT_EQ(body->m_maxScale, 0);
    view->addChild(group.get());
    group->addChild(body.get());
    body->addChild(turret.get());
    // The body now has a width of 20, so width alone cannot identify the view: the search from the
    // turret must also pass over nodes that are models.
    body->setBounds(40, 40, 60, 60);
    turret->setBounds(45, 45, 50, 50);

    IntArray target = IntArray::create(100 * 100);
    view->drawChildren(target, 100, 100, 10, 10, 50, 50);
    EXPECT_EQ(view->drawn, (std::vector<Vsprite*>{body.get(), turret.get()}));
    // The whole requested rectangle arrives, not its overlap with the node, which for the turret
    // would be {45, 45, 50, 50}.
    EXPECT_EQ(view->clip, (std::vector<int32_t>{10, 10, 50, 50}));

    // Outside the node's bounds nothing is drawn.
    view->drawn.clear();
    // The rectangle ends at 40, exclusive, exactly where the body begins, so they share no pixel.
    view->drawChildren(target, 100, 100, 0, 0, 40, 40);
    EXPECT_TRUE(view->drawn.empty());
    view->destroyTree();
}

// An image library without an archive: one picture of its own, and a record of the draw requests.
struct FakeLibrary : Vilib {
    // The base gets no real source. The two overrides below answer picture and draw requests
    // themselves, so nothing needs to be loaded.
    FakeLibrary() : Vilib(nullptr, Ref<String>(intern("no-such-archive"))) {
        picture = new Vpicture;
        picture->width = 12;
        picture->height = 7;
        picture->anchorX = 3;
        picture->anchorY = 2;
    }
    Ref<Vpicture> getPicture(int32_t i) override {
        asked.push_back(i);
        return picture;
    }
    int32_t drawPicture(int32_t i, const IntArray& frame, int32_t stride, int32_t frameHeight, int32_t x0,
                        int32_t y0, int32_t x1, int32_t y1, fixed px, fixed py, fixed scale, int32_t depth,
                        fixed fade) override {
        draws.push_back({i, stride, frameHeight, x0, y0, x1, y1, px, py, scale, depth, fade});
        return 0;
    }
    Ref<Vpicture> picture;
    std::vector<int32_t> asked;
    std::vector<std::vector<int32_t>> draws;
};

TEST(VspriteDraw, PicturesDrawThroughTheLibraryWithTheParentsOpacity) {
    Ref<FakeLibrary> library(new FakeLibrary);
    Ref<Vsprite> parent(new Vsprite), node(new Vsprite);
    parent->setOpacity(0x4000);
    parent->addChild(node.get());
    // Size and anchor are copied from the picture when it is assigned, which is why the library is
    // asked once here.
    node->assignPicture(library.get(), 5);
    EXPECT_EQ(library->asked, std::vector<int32_t>{5});
    EXPECT_EQ(node->m_width, 12);
    EXPECT_EQ(node->m_height, 7);
    EXPECT_EQ(node->m_anchorX, 3);
    EXPECT_EQ(node->m_anchorY, 2);
    node->assignPicture(library.get(), 5); // the same picture again: nothing asked
    EXPECT_EQ(library->asked.size(), 1u);

    node->setOpacity(0x6000);
    node->setDepth(toFixed(-2));
    // Gives the node the bounds that draw relies on: the anchor (3, 2) puts the corner at (17, 8),
    // and the 12 x 7 picture ends at (29, 15).
    node->place(toFixed(20), toFixed(10), 0x8000);
    IntArray target = IntArray::create(64 * 32);
    node->draw(target, 64, 32, 17, 8, 29, 15);
    ASSERT_EQ(library->draws.size(), 1u);
    // The depth arrives as the whole number -2, and the fade is the parent's half times the node's
    // three quarters, 0x3000.
    EXPECT_EQ(library->draws[0], (std::vector<int32_t>{5, 64, 32, 17, 8, 29, 15, toFixed(17), toFixed(8),
                                                       0x8000, -2, fmul(0x4000, 0x6000)}));

    // Demoting hands the picture to the purge of the library first.
    library->picture->used = 1;
    node->demotePicture();
    EXPECT_EQ(library->picture->used, 0);
    // The hand now points at the demoted picture's own index, 5, as assigned above.
    EXPECT_EQ(library->clockHand, 5);
    parent->destroyTree();
}

} // namespace
