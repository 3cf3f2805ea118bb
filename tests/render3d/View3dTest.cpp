#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

#include "media/ModelPackage.h"
#include "render3d/V3dView.h"
#include "runtime/Runtime.h"
#include "scene/RenderWorkers.h"

namespace {

// A display that presents nothing.
struct NullDisplay : Vdisplay {
    String* deviceName() override { return intern("PocketPC"); }
    bool requestPaint(const IntArray&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {
        return true;
    }
    void playWave(const char*) override {}
};

constexpr int32_t kFaceColours[6] = {0xE02020, 0x20E020, 0x2020E0, 0xE0E020, 0x20E0E0, 0xE020E0};

// A cube of half-size 1.0 whose six faces have six untextured materials, wound
// clockwise seen from outside, with its eight box corners last.
Ref<V3dModel> makeCube() {
    materialTable = RefArray<V3dMaterial>::create(7);
    for (int i = 0; i < 6; ++i) {
        materialTable[i] = new V3dMaterial();
        materialTable[i]->colour = kFaceColours[i];
    }
    Ref<V3dModel> cube(new V3dModel());
    cube->allocVertices(16);
    cube->scale = 0x40000000 / 1000; // 1000 model units = 1.0
    for (int i = 0; i < 8; ++i) {
        for (int k : {i, i + 8}) {
            cube->vx[k] = static_cast<int16_t>(i & 1 ? 1000 : -1000);
            cube->vy[k] = static_cast<int16_t>(i & 2 ? 1000 : -1000);
            cube->vz[k] = static_cast<int16_t>(i & 4 ? 1000 : -1000);
        }
    }
    cube->vertexAlias = ShortArray::create(0);
    cube->allocFaces(12);
    int f = 0;
    for (int axis = 0; axis < 3; ++axis) {
        for (int sign = 0; sign < 2; ++sign) {
            int bit = 1 << axis;
            int u = 1 << ((axis + 1) % 3), v = 1 << ((axis + 2) % 3);
            int base = sign ? bit : 0;
            int quad[4] = {base, base | u, base | u | v, base | v};
            for (int t = 0; t < 2; ++t) {
                int a = quad[0], b = quad[1 + t], c = quad[2 + t];
                // Clockwise seen from outside: (b - a) x (c - a) points into the cube.
                auto coord = [&](int vtx, int ax) { return (vtx >> ax) & 1 ? 1 : -1; };
                int e1[3], e2[3];
                for (int k = 0; k < 3; ++k) {
                    e1[k] = coord(b, k) - coord(a, k);
                    e2[k] = coord(c, k) - coord(a, k);
                }
                int cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                e1[0] * e2[1] - e1[1] * e2[0]};
                int outward = sign ? 1 : -1;
                if (cross[axis] * outward > 0) std::swap(b, c);
                cube->corner1[f] = static_cast<int16_t>(a);
                cube->corner2[f] = static_cast<int16_t>(b);
                cube->corner3[f] = static_cast<int16_t>(c);
                cube->faceMaterial[f] = static_cast<uint8_t>(axis * 2 + sign);
                ++f;
            }
        }
    }
    return cube;
}

class View3d : public ::testing::Test {
protected:
    void SetUp() override {
        initRuntime();
        view = new V3dView();
        view->setShell(display.get());
        view->setSize(240, 320);
    }
    void TearDown() override {
        view->destroyTree();
        materialTable = RefArray<V3dMaterial>();
    }
    // The face materials whose colour (full or half bright) shows in the frame.
    std::set<int> visibleFaces() {
        std::set<int> faces;
        for (int32_t i = 0; i < view->m_store.length; ++i) {
            int32_t c = view->m_store[i] & 0xFFFFFF;
            for (int k = 0; k < 6; ++k)
                if (c == kFaceColours[k] || c == ((kFaceColours[k] >> 1) & 0x7F7F7F)) faces.insert(k);
        }
        return faces;
    }
    void clearFrame() {
        for (int32_t i = 0; i < view->m_store.length; ++i)
            view->m_store[i] = static_cast<int32_t>(0xFF000000u);
        view->invalidate(0, 0, 240, 320);
    }
    Ref<NullDisplay> display{new NullDisplay()};
    Ref<V3dView> view;
};

TEST_F(View3d, SizeGivesFocalLengthAndCentre) {
    EXPECT_EQ(view->focalLength, 420);
    EXPECT_EQ(view->centreX, 120 << 15);
    EXPECT_EQ(view->centreY, 160 << 15);
    view->setCentreRatio(4096);
    EXPECT_EQ(view->centreY, 40 << 15);
    view->setSize(240, 320); // the current size: nothing
    EXPECT_EQ(view->applySize(), 0);
    view->setSize(480, 640); // a sized view waits for applySize
    EXPECT_EQ(view->m_width, 240);
    EXPECT_EQ(view->applySize(), 1);
    EXPECT_EQ(view->m_width, 480);
    EXPECT_EQ(view->focalLength, 840);
    EXPECT_EQ(view->depthBuffer.length, 480 * 640);
}

TEST_F(View3d, ACubeSeenFromEachSideShowsOnlyItsFrontFace) {
    Ref<V3dModel> cube = makeCube();
    Ref<Vsprite> node(new Vsprite(cube.get()));
    view->insertByDepth(node.get());
    struct Case {
        fixed x, y, z;
        angle yaw, tilt;
        int face; // axis * 2 + (positive side ? 1 : 0)
    };
    const fixed d = 8 << 15;
    for (Case c :
         {Case{0, 0, d, 0, 0, 5}, Case{0, 0, -d, 0x4000, 0, 4}, Case{d, 0, 0, 0x2000, 0, 1},
          Case{-d, 0, 0, -0x2000, 0, 0}, Case{0, d, 0, 0, -0x2000, 3}, Case{0, -d, 0, 0, 0x2000, 2}}) {
        clearFrame();
        view->m_x = c.x;
        view->m_y = c.y;
        view->m_z = c.z;
        view->m_yaw = c.yaw;
        view->tilt = c.tilt;
        view->flush();
        std::set<int> faces = visibleFaces();
        EXPECT_EQ(faces, std::set<int>{c.face}) << "camera " << c.x << "," << c.y << "," << c.z;
    }
    // From a corner direction three faces show, never more.
    clearFrame();
    view->m_x = d;
    view->m_y = d / 2;
    view->m_z = d;
    view->m_yaw = 0x1000;
    view->tilt = -0x800;
    view->flush();
    EXPECT_EQ(visibleFaces(), (std::set<int>{1, 3, 5}));
}

TEST_F(View3d, AModelWithACornerBeyondTheFarLimitIsHidden) {
    Ref<V3dModel> cube = makeCube();
    Ref<Vsprite> node(new Vsprite(cube.get()));
    view->insertByDepth(node.get());
    view->m_z = 10 << 15;
    const fixed farCorner = (10 << 15) + 32767; // 11.0 less the scale's truncation
    view->farLimit = farCorner - 1;
    view->flush();
    EXPECT_EQ(node->m_right, 0);
    EXPECT_EQ(node->m_depth, 0);
    view->farLimit = farCorner;
    node->m_stamp = 0; // the far limit is not part of the stamp: force a new projection
    view->flush();
    EXPECT_GT(node->m_right, node->m_left);
    EXPECT_EQ(node->m_depth, 9 << 15); // the nearest corner
}

TEST_F(View3d, AnUnchangedNodeIsNotProjectedAgain) {
    Ref<V3dModel> cube = makeCube();
    Ref<Vsprite> node(new Vsprite(cube.get()));
    view->insertByDepth(node.get());
    view->m_z = 10 << 15;
    view->flush();
    int32_t stamp = node->m_stamp;
    int32_t left = node->m_left;
    view->layout(0, 0, 0x8000);
    EXPECT_EQ(node->m_stamp, stamp);
    EXPECT_EQ(node->m_left, left);
    EXPECT_EQ(view->dirtyCount(), 0); // nothing to redraw
    node->m_x = 1 << 15;
    view->layout(0, 0, 0x8000);
    EXPECT_NE(node->m_stamp, stamp);
    EXPECT_GT(view->dirtyCount(), 0);
}

TEST_F(View3d, TheResortKeepsEqualDepthsInOrder) {
    Ref<Vsprite> a(new Vsprite()), b(new Vsprite()), c(new Vsprite());
    a->m_depth = 5;
    b->m_depth = 5;
    c->m_depth = 9;
    view->addChild(a.get());
    view->addChild(b.get());
    view->addChild(c.get());
    view->invalidate(0, 0, 1, 1);
    view->layout(0, 0, 0x8000);
    EXPECT_EQ(view->m_firstChild.get(), c.get());
    EXPECT_EQ(c->m_next.get(), a.get());
    EXPECT_EQ(a->m_next.get(), b.get());
}

TEST_F(View3d, APicture2UnitsAheadIsHiddenAndFartherOnesArePlaced) {
    Ref<Vsprite> picture(new Vsprite());
    picture->m_pictureIndex = 0; // no library: only the placement is tested
    picture->m_width = picture->m_height = 10;
    picture->m_viewMatrix = new Vmat(); // a picture placed in 3D
    view->addChild(picture.get());
    picture->m_z = -(2 << 15); // exactly 2.0 in front of a camera at the origin facing -z
    view->layout(0, 0, 0x8000);
    EXPECT_EQ(picture->m_right, 0);
    picture->m_z = -(3 << 15);
    view->layout(0, 0, 0x8000);
    EXPECT_GT(picture->m_right, picture->m_left);
    EXPECT_EQ(picture->m_depth, 3 << 15);
}

// Cubes of every size and turn around a camera, some of them across the near plane
// (pieces split without a clip test), on a 320 x 480 view with render workers of
// `threads` threads (1: none); a textured material on some faces; two cubes carry
// another (one of them a box too), and a half-transparent box and a group holding
// a cube lie across the bands of the wipes. Returns the frame and depth buffer after a full flush,
// flushes of a few seeded rectangles and of seeded columns as narrow as a wipe's,
// and a wipe in columns and one in rows: what the flushes left, and what each wipe left.
// The frame and depth buffer of a view, as they are now.
using Snapshot = std::pair<std::vector<int32_t>, std::vector<int16_t>>;
Snapshot snapshot(const V3dView& view) {
    return {{view.m_store.data, view.m_store.data + view.m_store.length},
            {view.depthBuffer.data, view.depthBuffer.data + view.depthBuffer.length}};
}

std::vector<Snapshot> drawCubes(uint32_t seed, int32_t threads) {
    initRuntime();
    Ref<V3dModel> cube = makeCube();
    Ref<V3dTexture> texture(new V3dTexture());
    texture->sizeLog2 = 6;
    texture->coordShift = 4;
    texture->texels = IntArray::create(64 * 64);
    for (int32_t k = 0; k < 64 * 64; ++k)
        texture->texels[k] = static_cast<int32_t>(k * 2654435761u) & 0xFFFFFF;
    materialTable[6] = new V3dMaterial();
    materialTable[6]->texture = texture;
    for (int32_t f = 0; f < 12; f += 3) cube->faceMaterial[f] = 6;
    for (int32_t v = 0; v < 16; ++v) {
        cube->vs[v] = static_cast<int16_t>(v * 300);
        cube->vt[v] = static_cast<int16_t>(v * 170 + 40);
    }
    Ref<NullDisplay> display(new NullDisplay());
    Ref<V3dView> view(new V3dView());
    view->setShell(display.get());
    view->setSize(320, 480);
    if (threads > 1) view->renderWorkers = new RenderWorkers(threads);
    std::mt19937 random(seed);
    auto between = [&](int32_t lo, int32_t hi) {
        return lo + static_cast<int32_t>(random() % (hi - lo + 1));
    };
    for (int32_t i = 0; i < 8; ++i) {
        Ref<Vsprite> node(new Vsprite(cube.get()));
        node->m_x = between(-3, 3) << 15;
        node->m_y = between(-2, 2) << 15;
        node->m_z = -(between(i < 2 ? 0 : 3, 12) << 15);
        node->rotateY(static_cast<angle>(random() & 0x7FFF));
        node->rotateX(static_cast<angle>(random() & 0x7FFF));
        node->setScale(between(0x4000, 0x18000));
        view->insertByDepth(node.get());
        if (i == 3 || i == 5) {
            Ref<Vsprite> carried(new Vsprite(cube.get()));
            carried->m_y = 0x10000;
            carried->setScale(0x6000);
            node->addChild(carried.get());
        }
        if (i == 5) {
            // Not a model: the cube and what it carries are drawn one by one.
            Ref<Vsprite> badge(new Vsprite());
            badge->setBounds(between(0, 200), between(0, 300), between(210, 320), between(310, 480));
            badge->setFillColour(0x60C08040u);
            node->addChild(badge.get());
        }
    }
    Ref<Vsprite> group(new Vsprite());
    Ref<Vsprite> grouped(new Vsprite(cube.get()));
    grouped->m_z = -(between(4, 8) << 15);
    grouped->rotateY(static_cast<angle>(random() & 0x7FFF));
    group->addChild(grouped.get());
    view->addChild(group.get());
    Ref<Vsprite> veil(new Vsprite());
    veil->setBounds(between(5, 30), between(5, 30), between(150, 310), between(200, 470));
    veil->setFillColour(0x80406080u);
    view->addChild(veil.get());
    for (int32_t i = 0; i < view->m_store.length; ++i) view->m_store[i] = static_cast<int32_t>(0xFF000000u);
    view->flush();
    for (int32_t r = 0; r < 4; ++r) {
        for (Vsprite* n = view->m_firstChild.get(); n; n = n->m_next.get()) n->rotateY(0x321);
        const int32_t x0 = between(0, 300), y0 = between(0, 440);
        view->invalidate(x0, y0, between(x0 + 1, 320), between(y0 + 1, 480));
        view->flush();
    }
    // Columns 20 pixels wide from top to bottom, as a wipe draws them, each cleared
    // first so that it is drawn afresh.
    for (int32_t x0 = between(0, 19); x0 < 320; x0 += 20 * between(1, 3)) {
        const int32_t x1 = std::min(x0 + 20, 320);
        for (int32_t y = 0; y < 480; ++y) {
            std::fill(&view->m_store[y * 320 + x0], &view->m_store[y * 320 + x1],
                      static_cast<int32_t>(0xFF000000u));
            std::fill(&view->depthBuffer[y * 320 + x0], &view->depthBuffer[y * 320 + x1], int16_t{0});
        }
        view->invalidate(x0, 0, x1, 480);
        view->flush();
    }
    std::vector<Snapshot> drawn{snapshot(*view)};
    // Wipes, the store cleared first so that every band is drawn afresh.
    for (bool columns : {true, false}) {
        std::fill(view->m_store.data, view->m_store.data + view->m_store.length,
                  static_cast<int32_t>(0xFF000000u));
        std::fill(view->depthBuffer.data, view->depthBuffer.data + view->depthBuffer.length, int16_t{0});
        view->invalidateAll();
        if (columns)
            view->wipeColumns();
        else
            view->wipeRows();
        drawn.push_back(snapshot(*view));
    }
    view->destroyTree();
    materialTable = RefArray<V3dMaterial>();
    return drawn;
}

// A display that keeps a hash of every rectangle presented, pixels and all, and
// resizes the view once, at a given present.
struct HashingDisplay : NullDisplay {
    bool requestPaint(const IntArray& store, int32_t w, int32_t, int32_t x0, int32_t y0, int32_t x1,
                      int32_t y1) override {
        uint64_t hash = 1469598103934665603ull;
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                hash = (hash ^ static_cast<uint32_t>(store[y * w + x])) * 1099511628211ull;
        presents.push_back(hash);
        if (static_cast<int32_t>(presents.size()) == resizeAt && view) view->setSize(240, 400);
        return true;
    }
    std::vector<uint64_t> presents;
    int32_t resizeAt = -1;
    V3dView* view = nullptr;
};

// A wipe shows, band by band, what it shows on one thread, also when the view is
// resized between two bands (the bands left are drawn into the new store).
TEST(View3dBands, AWipeShowsTheBandsOfOneThreadThroughAResize) {
    auto wipe = [](int32_t threads, int32_t resizeAt) {
        initRuntime();
        Ref<V3dModel> cube = makeCube();
        Ref<HashingDisplay> display(new HashingDisplay());
        Ref<V3dView> view(new V3dView());
        view->setShell(display.get());
        view->setSize(320, 480);
        display->view = view.get();
        display->resizeAt = resizeAt;
        if (threads > 1) view->renderWorkers = new RenderWorkers(threads);
        for (int32_t i = 0; i < 3; ++i) {
            Ref<Vsprite> node(new Vsprite(cube.get()));
            node->m_x = (i - 1) << 15;
            node->m_z = -((3 + i) << 15);
            node->rotateY(static_cast<angle>(0x1100 * (i + 1)));
            view->insertByDepth(node.get());
        }
        view->invalidateAll();
        view->wipeColumns();
        std::vector<uint64_t> presents = display->presents;
        view->destroyTree();
        materialTable = RefArray<V3dMaterial>();
        return presents;
    };
    for (int32_t resizeAt : {-1, 5}) {
        const std::vector<uint64_t> one = wipe(1, resizeAt);
        EXPECT_EQ(one.size(), 16u);
        EXPECT_EQ(wipe(8, resizeAt), one) << "resized at present " << resizeAt;
    }
}

TEST(View3dBands, AnyNumberOfThreadsDrawsTheModelsOfOne) {
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const auto one = drawCubes(seed, 1);
        for (int32_t threads : {2, 3, 8}) {
            const auto many = drawCubes(seed, threads);
            ASSERT_EQ(many.size(), one.size());
            for (size_t k = 0; k < one.size(); ++k) {
                ASSERT_EQ(many[k].first, one[k].first)
                    << "seed " << seed << ", " << threads << " threads, step " << k;
                ASSERT_EQ(many[k].second, one[k].second)
                    << "seed " << seed << ", " << threads << " threads, step " << k;
            }
        }
    }
}

} // namespace
